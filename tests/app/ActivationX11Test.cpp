// A second start on X11 passes its startup-notification id on, and the running instance uses
// it: on a display of its own (Xvfb), a client that listens on the root window sees what the
// running instance sends there.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QFile>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>

#include "ProgramFixture.h"

namespace glyphmint {
namespace {

using test::kProcessTimeoutMs;

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// An X server of the test's own.
class Display {
 public:
  Display() {
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1024x768x24")});
    if (!server_.waitForStarted()) return;
    QByteArray number;
    while (!number.endsWith('\n') && server_.waitForReadyRead(kProcessTimeoutMs)) number += server_.readAll();
    if (!number.trimmed().isEmpty()) name_ = ':' + number.trimmed();
  }
  ~Display() {
    server_.terminate();
    server_.waitForFinished();
  }

  QString Name() const { return QString::fromLatin1(name_); }

 private:
  QProcess server_;
  QByteArray name_;
};

// Listens on the root window for the client messages that programs send there.
class RootListener {
 public:
  explicit RootListener(const QString& display) : c_(xcb_connect(display.toLatin1().constData(), nullptr)) {
    if (xcb_connection_has_error(c_)) return;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, Root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
  }
  ~RootListener() { xcb_disconnect(c_); }
  RootListener(const RootListener&) = delete;
  RootListener& operator=(const RootListener&) = delete;

  bool Ok() const { return !xcb_connection_has_error(c_); }
  xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

  xcb_atom_t Atom(const char* name) const {
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }

  QByteArray Property(xcb_window_t window, xcb_atom_t property) const {
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                               nullptr),
        &std::free);
    if (!reply) return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
  }

  QList<xcb_window_t> Children() const {
    XcbReply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c_, xcb_query_tree(c_, Root()), nullptr), &std::free);
    if (!reply) return {};
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return QList<xcb_window_t>(children, children + xcb_query_tree_children_length(reply.get()));
  }

  // Gathers client messages until done() holds (false when it never did): the
  // startup-notification messages put together from their pieces, and the activation requests.
  template <typename Done>
  bool GatherUntil(Done done) {
    const xcb_atom_t begin = Atom("_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom("_NET_STARTUP_INFO");
    const xcb_atom_t active = Atom("_NET_ACTIVE_WINDOW");
    return QTest::qWaitFor(
        [&] {
          while (auto* raw = xcb_poll_for_event(c_)) {
            XcbReply<xcb_generic_event_t> event(raw, &std::free);
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            if (m->type == begin || m->type == more) {
              if (m->type == begin) pending_.clear();
              const char* bytes = reinterpret_cast<const char*>(m->data.data8);
              const qsizetype length = qstrnlen(bytes, 20);
              pending_.append(bytes, length);
              if (length < 20) startupMessages.append(pending_);
            } else if (m->type == active) {
              activations.append({m->window, m->data.data32[0], m->data.data32[1]});
            }
          }
          return done();
        },
        kProcessTimeoutMs);
  }

  // Everything the server has sent this client so far: a round trip, then what came before it.
  void GatherWhatCame() {
    XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr),
                                               &std::free);
    GatherUntil([] { return true; });
  }

  struct Activation {
    xcb_window_t window;
    uint32_t source;
    uint32_t time;
  };
  QList<QByteArray> startupMessages;
  QList<Activation> activations;

 private:
  xcb_connection_t* c_;
  QByteArray pending_;
};

class ActivationOnX11 : public test::StartTest {
 protected:
  std::unique_ptr<QProcess> StartOnDisplay(const QString& program, const QString& startupId) {
    QProcessEnvironment env;
    env.insert("DISPLAY", display_.Name());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DESKTOP_STARTUP_ID", startupId);
    // libxkbcommon-x11 copies the keymap's names with strndup from buffers that end without a
    // NUL, which the sanitizer's strict string checks take for an overflow.
    env.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":strict_string_checks=0"));
    return Start(program, runtime_.path(), env);
  }

  Display display_;
};

struct StartupIdCase {
  const char* name;
  QByteArray id;
  QByteArray removeMessage;  // as the startup-notification protocol writes it
  uint32_t time;             // the time stamp the id carries; 0 for none, and no activation request
};

void PrintTo(const StartupIdCase& c, std::ostream* os) { *os << c.name; }

class StartupIds : public ActivationOnX11, public ::testing::WithParamInterface<StartupIdCase> {};

// A plain second start sends nothing to the root window; one with a launcher's id makes one
// activation request with the id's time stamp from the running instance's window (none where
// the id carries no time stamp that an X server could have given), puts the id on that window
// and ends the launcher's notification. Both leave with status 0.
TEST_P(StartupIds, SecondStartsIdGoesWithTheActivationAndEndsTheLaunchersNotification) {
  const StartupIdCase& c = GetParam();
  ASSERT_FALSE(display_.Name().isEmpty()) << "Xvfb did not start";
  RootListener root(display_.Name());
  ASSERT_TRUE(root.Ok());
  const QString program = CopyProgram();
  auto first = StartOnDisplay(program, {});
  ASSERT_TRUE(WaitUntilListening(runtime_.path(), display_.Name()));
  // Answered from the event loop: the window is up.
  ASSERT_EQ(test::Ask(runtime_.path(), "raise\n", display_.Name()), "ok\n");
  root.GatherWhatCame();
  root.startupMessages.clear();
  root.activations.clear();

  auto plain = StartOnDisplay(program, {});
  ASSERT_TRUE(WaitUntilFinished(*plain));
  EXPECT_EQ(plain->exitCode(), 0);
  auto launched = StartOnDisplay(program, QString::fromUtf8(c.id));
  ASSERT_TRUE(WaitUntilFinished(*launched));
  EXPECT_EQ(launched->exitCode(), 0);
  // The instance sends in order, so anything the plain start caused would come first.
  EXPECT_TRUE(root.GatherUntil([&] { return !root.startupMessages.isEmpty(); })) << "no startup message came";
  EXPECT_EQ(root.startupMessages, QList<QByteArray>{c.removeMessage});
  if (c.time == 0) {
    EXPECT_TRUE(root.activations.empty()) << "an activation request with the time stamp " << root.activations.front().time;
    Stop(*first);
    return;
  }
  ASSERT_EQ(root.activations.size(), 1);
  const RootListener::Activation& a = root.activations.front();
  EXPECT_EQ(a.source, 1u);
  EXPECT_EQ(a.time, c.time);
  const QByteArray pid = root.Property(a.window, root.Atom("_NET_WM_PID"));
  ASSERT_EQ(pid.size(), 4);
  uint32_t windowPid = 0;
  std::memcpy(&windowPid, pid.constData(), 4);
  EXPECT_EQ(windowPid, static_cast<uint32_t>(first->processId())) << "not the running instance's window";
  EXPECT_EQ(root.Property(a.window, root.Atom("_NET_STARTUP_ID")), c.id);
  Stop(*first);
}

const QByteArray kLongId = QByteArray(3000, 'n') + "_TIME31";

INSTANTIATE_TEST_SUITE_P(
    Ids, StartupIds,
    ::testing::Values(StartupIdCase{"Plain", "menu-launch-17_TIME4242", "remove: ID=menu-launch-17_TIME4242", 4242},
                      StartupIdCase{"WithSpaces", "my launcher 5_TIME77", "remove: ID=\"my launcher 5_TIME77\"", 77},
                      StartupIdCase{"QuotesAndBackslashes", "a\"b\\c_TIME8", "remove: ID=\"a\\\"b\\\\c_TIME8\"", 8},
                      StartupIdCase{"NotAscii", "起動_TIME9", "remove: ID=起動_TIME9", 9},
                      StartupIdCase{"Long", kLongId, "remove: ID=" + kLongId, 31},
                      // 2^32 + 1, which a time stamp cut to 32 bits would give as 1.
                      StartupIdCase{"TimeBeyond32Bits", "big_TIME4294967297", "remove: ID=big_TIME4294967297", 0}),
    [](const ::testing::TestParamInfo<StartupIdCase>& param) { return std::string(param.param.name); });

// The running window's class (WM_CLASS) is the launcher's StartupWMClass, by which an X11
// task bar finds the launcher and its icon (Qt 6.4 gives X11 windows no desktop file name).
TEST_F(ActivationOnX11, WindowClassIsTheLaunchersStartupWMClass) {
  QFile launcher(QStringLiteral(GLYPHMINT_LAUNCHER));
  ASSERT_TRUE(launcher.open(QIODevice::ReadOnly));
  QByteArray startupClass;
  for (const QByteArray& line : launcher.readAll().split('\n')) {
    if (line.startsWith("StartupWMClass=")) startupClass = line.mid(15);
  }
  ASSERT_FALSE(startupClass.isEmpty()) << "the launcher has no StartupWMClass";

  ASSERT_FALSE(display_.Name().isEmpty()) << "Xvfb did not start";
  RootListener root(display_.Name());
  ASSERT_TRUE(root.Ok());
  auto program = StartOnDisplay(CopyProgram(), {});
  const xcb_atom_t pidAtom = root.Atom("_NET_WM_PID");
  const uint32_t pid = static_cast<uint32_t>(program->processId());
  // The program's top-level window with a class: Qt's client leader window has none.
  xcb_window_t window = XCB_WINDOW_NONE;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (const xcb_window_t w : root.Children()) {
          const QByteArray p = root.Property(w, pidAtom);
          uint32_t owner = 0;
          if (p.size() == 4) std::memcpy(&owner, p.constData(), 4);
          if (owner == pid && !root.Property(w, XCB_ATOM_WM_CLASS).isEmpty()) window = w;
        }
        return window != XCB_WINDOW_NONE;
      },
      kProcessTimeoutMs))
      << "no window of the program's";
  const QList<QByteArray> wmClass = root.Property(window, XCB_ATOM_WM_CLASS).split('\0');
  ASSERT_GE(wmClass.size(), 2);
  EXPECT_EQ(wmClass[1], startupClass);
  Stop(*program);
}

}  // namespace
}  // namespace glyphmint
