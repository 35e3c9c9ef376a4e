// The main window and the about box on an X server with a window manager, which frames the
// windows and keeps the task bar's list: CTest runs these tests under xvfb-run with openbox.
#include <xcb/xcb.h>

#include <QScreen>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "UiFixture.h"
#include "ui/AboutBox.h"

namespace glyphmint::test {
namespace {

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* Connection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(const char* name) {
  xcb_connection_t* c = Connection();
  XcbReply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
      &std::free);
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The atoms of a window's property.
std::vector<xcb_atom_t> Atoms(xcb_window_t window, const char* property) {
  xcb_connection_t* c = Connection();
  XcbReply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, Atom(property), XCB_ATOM_ATOM, 0, 64), nullptr),
      &std::free);
  if (!reply || reply->format != 32) return {};
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  return {atoms, atoms + xcb_get_property_value_length(reply.get()) / 4};
}

// The ICCCM state that the window manager keeps on a window it manages: 1 while the window is
// shown (normal), 0 or none once it has been withdrawn.
int WmState(xcb_window_t window) {
  xcb_connection_t* c = Connection();
  const xcb_atom_t type = Atom("WM_STATE");
  XcbReply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, type, type, 0, 2), nullptr), &std::free);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return 0;
  return static_cast<int>(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())));
}

// A window manager runs once it has put its check window on the root window.
bool WindowManagerRuns() {
  xcb_connection_t* c = Connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  XcbReply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, root, Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr),
      &std::free);
  return reply && xcb_get_property_value_length(reply.get()) == 4;
}

// Where the server has the window's client area, in root coordinates.
QPoint ClientOriginOnServer(const QWidget& window) {
  xcb_connection_t* c = Connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  XcbReply<xcb_translate_coordinates_reply_t> reply(
      xcb_translate_coordinates_reply(
          c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(window.winId()), root, 0, 0), nullptr),
      &std::free);
  return reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
}

// Every place a window is moved to while the recorder lives.
class MoveRecorder final : public QObject {
 public:
  explicit MoveRecorder(QWidget* window) : window_(window) { window->installEventFilter(this); }
  ~MoveRecorder() override { window_->removeEventFilter(this); }
  std::vector<QPoint> seen;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Move) seen.push_back(window_->pos());
    return false;
  }

 private:
  QWidget* window_;
};

class WindowManagerTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NE(Connection(), nullptr) << "not on X11";
    ASSERT_TRUE(QTest::qWaitFor(WindowManagerRuns, 10000)) << "no window manager";
    // While it starts up it may drop a request to map a window: a first window is shown until
    // one is mapped.
    bool mapped = false;
    for (int attempt = 0; attempt < 15 && !mapped; ++attempt) {
      QWidget first;
      first.show();
      mapped = QTest::qWaitForWindowExposed(&first, 2000);
    }
    ASSERT_TRUE(mapped) << "the window manager maps no window";
    MainWindowFixture::SetUp();
  }

  void TearDown() override {
    if (window) MainWindowFixture::TearDown();
  }
};

// Without a saved place the window's frame, title bar included, stands in the middle of the
// work area; placing the window again as a create request with nothing enabled does moves it
// nowhere.
TEST_F(WindowManagerTest, FirstPlaceCentresTheFrameAndPlacingItAgainKeepsIt) {
  const QRectF area = window->screen()->availableGeometry();
  auto centred = [&] {
    const QRectF frame = window->frameGeometry();
    return frame.height() > window->height() && std::abs(frame.center().x() - area.center().x()) <= 1 &&
           std::abs(frame.center().y() - area.center().y()) <= 1;
  };
  EXPECT_TRUE(QTest::qWaitFor(centred, 5000))
      << "frame " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
      << window->frameGeometry().width() << "x" << window->frameGeometry().height();
  // The place is set a coordinate at a time, and Qt takes each move at once, before the
  // window manager has handled it: until the server has the client area where Qt has it, the
  // notice of a move between the two may still be on its way.
  const QPoint client = window->geometry().topLeft();
  EXPECT_TRUE(QTest::qWaitFor([&] { return ClientOriginOnServer(*window) == client; }));
  QTest::qWait(50);
  const QPoint placed = window->pos();
  ASSERT_EQ(window->geometry().topLeft(), client);
  MoveRecorder moves(window.get());
  window->LoadSettings();
  // The window manager handles a client's requests in their order: once a move asked for
  // after the load shows in the server, whatever the load asked for has been handled.
  const QPoint step(16, 0);
  window->move(placed + step);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ClientOriginOnServer(*window) == client + step; }));
  QApplication::processEvents();
  for (const QPoint& at : moves.seen) {
    EXPECT_TRUE(at == placed || at == placed + step) << "moved to " << at.x() << "," << at.y();
  }
  window->move(placed);
  EXPECT_TRUE(QTest::qWaitFor([&] { return ClientOriginOnServer(*window) == client; }));
  // The server has the window back in its place before Qt has read the window manager's
  // notices of both moves, the first of which may set Qt's frame to the step's place.
  EXPECT_TRUE(QTest::qWaitFor(centred))
      << "frame " << window->frameGeometry().x() << "," << window->frameGeometry().y();
}

TEST_F(WindowManagerTest, AboutBoxStaysOutOfTheTaskBarAtEveryShowing) {
  frmAbout* about = window->LoadAboutBox();
  const xcb_atom_t skip = Atom("_NET_WM_STATE_SKIP_TASKBAR");
  for (int showing = 1; showing <= 2; ++showing) {
    SCOPED_TRACE(showing);
    about->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    const auto id = static_cast<xcb_window_t>(about->winId());
    // Once the window manager manages the shown box, the state it keeps is the one that counts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return WmState(id) == 1; })) << "the box was never managed";
    EXPECT_TRUE(QTest::qWaitFor([&] {
      const std::vector<xcb_atom_t> states = Atoms(id, "_NET_WM_STATE");
      return std::count(states.begin(), states.end(), skip) == 1;
    }));
    about->hide();
    // Hidden, the box is withdrawn, and the window manager forgets its states: the next
    // showing starts afresh.
    ASSERT_TRUE(QTest::qWaitFor([&] { return WmState(id) != 1; })) << "the box was never withdrawn";
  }
}

}  // namespace
}  // namespace glyphmint::test
