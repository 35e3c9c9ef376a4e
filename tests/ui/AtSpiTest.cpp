// What a screen reader meets, read as a screen reader reads it: over AT-SPI, the desktop's
// accessibility bus, which Qt's bridge serves the window on. CTest runs these tests on a session
// bus of their own (dbus-run-session), which starts the accessibility bus, and on an X server of
// their own.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QMap>
#include <functional>
#include <optional>

#include "UiFixture.h"

namespace glyphmint::test {
namespace {

// Roles as AT-SPI numbers them (AtspiRole), which screen readers go by.
constexpr unsigned kCheckBox = 7;
constexpr unsigned kFiller = 20;
constexpr unsigned kFrame = 23;
constexpr unsigned kPushButton = 43;
constexpr unsigned kSpinButton = 52;
constexpr unsigned kText = 61;

// An object on the bus: the service that serves it and its path.
struct Node {
  QString service;
  QString path;
};

class AtSpiTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    // The accessibility bus's launcher, which the session bus starts, puts its socket in the
    // runtime folder, else in the user's cache folder: a socket at the same name for every
    // session of the user's, which a second run of these tests beside this one takes over and
    // removes. The launcher of this session gets a runtime folder of the test process's own.
    const QString runtime = qEnvironmentVariable("GLYPHMINT_TEST_PROCESS_FOLDER") + QStringLiteral("/atspi-runtime");
    ASSERT_TRUE(QDir().exists(runtime) || QDir().mkdir(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage update = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "UpdateActivationEnvironment");
    update.setArguments({QVariant::fromValue(QMap<QString, QString>{{"XDG_RUNTIME_DIR", runtime}})});
    const QDBusMessage updated = QDBusConnection::sessionBus().call(update);
    ASSERT_EQ(updated.type(), QDBusMessage::ReplyMessage) << updated.errorMessage().toStdString();
    QDBusMessage address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
      GTEST_SKIP() << "no accessibility bus: run under dbus-run-session with at-spi2-core installed ("
                   << address.errorMessage().toStdString() << ")";
    }
    MainWindowFixture::SetUp();
    bus_.emplace(QDBusConnection::connectToBus(address.arguments().at(0).toString(), "atspi-test"));
    ASSERT_TRUE(bus_->isConnected()) << bus_->lastError().message().toStdString();
  }

  void TearDown() override {
    if (window != nullptr) MainWindowFixture::TearDown();
    bus_.reset();
    QDBusConnection::disconnectFromBus("atspi-test");
  }

  // A call to this process's own bridge: answered while this thread's events are processed.
  QDBusMessage Call(const Node& node, const QString& interface, const QString& method,
                    const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    call.setArguments(arguments);
    QDBusPendingCall pending = bus_->asyncCall(call, 5000);
    QDBusPendingCallWatcher watcher(pending);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }, 6000)) << method.toStdString();
    return watcher.reply();
  }

  QVariant Property(const Node& node, const QString& interface, const QString& name) {
    const QDBusMessage reply = Call(node, "org.freedesktop.DBus.Properties", "Get", {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().at(0).value<QDBusVariant>().variant();
  }

  QString Name(const Node& node) { return Property(node, "org.a11y.atspi.Accessible", "Name").toString(); }

  unsigned Role(const Node& node) {
    const QDBusMessage reply = Call(node, "org.a11y.atspi.Accessible", "GetRole");
    return reply.arguments().isEmpty() ? 0 : reply.arguments().at(0).toUInt();
  }

  std::vector<Node> Children(const Node& node) {
    std::vector<Node> children;
    const QDBusMessage reply = Call(node, "org.a11y.atspi.Accessible", "GetChildren");
    if (reply.arguments().isEmpty()) return children;
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
      Node child;
      QDBusObjectPath path;
      list.beginStructure();
      list >> child.service >> path;
      list.endStructure();
      child.path = path.path();
      children.push_back(child);
    }
    list.endArray();
    return children;
  }

  // This process's application on the bus: the root that a screen reader starts from.
  std::optional<Node> OwnApplication() {
    const QStringList names = bus_->interface()->registeredServiceNames().value();
    for (const QString& name : names) {
      if (!name.startsWith(u':') || name == bus_->baseService()) continue;
      const Node root{name, "/org/a11y/atspi/accessible/root"};
      if (Name(root) == QCoreApplication::applicationName() && !Children(root).empty()) return root;
    }
    return std::nullopt;
  }

  // The first node under `from`, depth first, whose name and role are these.
  std::optional<Node> Find(const Node& from, const QString& name, unsigned role, int depth = 0) {
    for (const Node& child : Children(from)) {
      if (Name(child) == name && Role(child) == role) return child;
      if (depth < 4) {
        if (auto found = Find(child, name, role, depth + 1)) return found;
      }
    }
    return std::nullopt;
  }

  std::optional<QDBusConnection> bus_;
};

TEST_F(AtSpiTest, TheWindowIsAFrameAndTheLengthBoxASpinBoxFromFiveToTwelve) {
  std::optional<Node> application;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (application = OwnApplication()).has_value(); }, 10000))
      << "the window is not on the accessibility bus (QT_LINUX_ACCESSIBILITY_ALWAYS_ON)";
  ASSERT_FALSE(Find(*application, "Glyphmint", kFiller).has_value()) << "the window is a filler";
  const std::optional<Node> frame = Find(*application, "Glyphmint", kFrame);
  ASSERT_TRUE(frame.has_value()) << "no frame named Glyphmint";
  struct Row {
    QString name;
    unsigned role;
  };
  for (const Row& row : {Row{"英大文字(U)", kCheckBox}, Row{"作成したパスワード", kText}, Row{"Create", kPushButton},
                         Row{"エクスクラメーション(21h)", kCheckBox}}) {
    SCOPED_TRACE(row.name.toStdString());
    EXPECT_TRUE(Find(*frame, row.name, row.role).has_value());
  }
  window->txtLength->setText("9");
  QApplication::processEvents();
  const std::optional<Node> length = Find(*frame, "文字数(5～12)", kSpinButton);
  ASSERT_TRUE(length.has_value()) << "the length box is no spin box";
  EXPECT_EQ(Property(*length, "org.a11y.atspi.Value", "MinimumValue").toDouble(), 5);
  EXPECT_EQ(Property(*length, "org.a11y.atspi.Value", "MaximumValue").toDouble(), 12);
  EXPECT_EQ(Property(*length, "org.a11y.atspi.Value", "CurrentValue").toDouble(), 9);
}

}  // namespace
}  // namespace glyphmint::test
