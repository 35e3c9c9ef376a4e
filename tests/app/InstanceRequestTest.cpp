// The request a later start sends, read as the running instance reads it.
#include "app/InstanceRequest.h"

#include <gtest/gtest.h>

#include "support/ScopedEnv.h"

namespace glyphmint {
namespace {

using test::ScopedEnv;

// A startup id with which the request is just as long as it may be.
QByteArray IdFillingTheRequest() {
  const qsizetype room = kMaxRequestSize - QByteArray("raise DESKTOP_STARTUP_ID=\n").size();
  return QByteArray(room - 6, 'x') + "_TIME7";
}

TEST(RequestLine, CarriesEveryIdTheLauncherMaySendAndReadsBack) {
  const QByteArray filling = IdFillingTheRequest();
  const struct {
    ActivationIds ids;
    QByteArray line;
  } cases[] = {
      {{}, "raise\n"},
      {{"host-42_TIME1234", {}}, "raise DESKTOP_STARTUP_ID=host-42_TIME1234\n"},
      {{{}, "tok=="}, "raise XDG_ACTIVATION_TOKEN=tok==\n"},
      {{"s", "t"}, "raise DESKTOP_STARTUP_ID=s XDG_ACTIVATION_TOKEN=t\n"},
      // Quoted and escaped as the startup-notification protocol writes its values.
      {{"with space_TIME5", "t"}, "raise DESKTOP_STARTUP_ID=\"with space_TIME5\" XDG_ACTIVATION_TOKEN=t\n"},
      {{"say \"hi\"", {}}, "raise DESKTOP_STARTUP_ID=\"say \\\"hi\\\"\"\n"},
      {{"back\\slash", {}}, "raise DESKTOP_STARTUP_ID=\"back\\\\slash\"\n"},
      {{"two\nlines", {}}, "raise DESKTOP_STARTUP_ID=\"two\nlines\"\n"},
      {{"two lines\n", {}}, "raise DESKTOP_STARTUP_ID=\"two lines\n\"\n"},
      {{"起動-1_TIME2", {}}, "raise DESKTOP_STARTUP_ID=起動-1_TIME2\n"},
      // Up to the request's bound; what could not travel is left out.
      {{filling, {}}, "raise DESKTOP_STARTUP_ID=" + filling + "\n"},
      {{filling + "y", "t"}, "raise XDG_ACTIVATION_TOKEN=t\n"},
      {{filling, "t"}, "raise DESKTOP_STARTUP_ID=" + filling + "\n"},
      {{"caf\xe9", "t"}, "raise XDG_ACTIVATION_TOKEN=t\n"},
  };
  for (const auto& c : cases) {
    const QByteArray line = RequestLine(c.ids);
    EXPECT_EQ(line, c.line);
    EXPECT_LE(line.size(), kMaxRequestSize);
    const RequestReading back = ReadRequest(line);
    ASSERT_EQ(back.status, RequestReading::kComplete) << line.constData();
    EXPECT_EQ(RequestLine(back.ids), line);
    // Nothing short of the whole line is a request, nor is anything more.
    for (qsizetype n = 0; n < line.size(); ++n) {
      ASSERT_EQ(ReadRequest(line.left(n)).status, RequestReading::kIncomplete) << line.left(n).constData();
    }
    EXPECT_EQ(ReadRequest(line + "raise\n").status, RequestReading::kBad) << line.constData();
  }
}

TEST(ReadRequest, TakesRequestsOfOtherWritersAndRefusesTheRest) {
  const struct {
    QByteArray bytes;
    RequestReading::Status status;
    ActivationIds ids;
  } cases[] = {
      // Escapes and quotation marks anywhere in a value, and fields of later versions.
      {"raise DESKTOP_STARTUP_ID=a\\ b\n", RequestReading::kComplete, {"a b", {}}},
      {"raise DESKTOP_STARTUP_ID=a\" \"b\n", RequestReading::kComplete, {"a b", {}}},
      {"raise SOME_LATER_FIELD=\"x y\" XDG_ACTIVATION_TOKEN=b=c\n", RequestReading::kComplete, {{}, "b=c"}},
      {"raise DESKTOP_STARTUP_ID=\"open", RequestReading::kIncomplete, {}},
      {"raise DESKTOP_STARTUP_ID=\"open\n", RequestReading::kIncomplete, {}},
      {"raise DESKTOP_STARTUP_ID=end\\", RequestReading::kIncomplete, {}},
      {"hello\n", RequestReading::kBad, {}},
      {"raised\n", RequestReading::kBad, {}},
      {"raise DESKTOP_STARTUP_ID=\n", RequestReading::kBad, {}},
      {"raise DESKTOP_STARTUP_ID=\"\"\n", RequestReading::kBad, {}},
      {"raise DESKTOP_STARTUP_ID=caf\xe9\n", RequestReading::kBad, {}},
      {QByteArray("raise DESKTOP_STARTUP_ID=a\0b\n", 29), RequestReading::kBad, {}},
      {"raise XDG_ACTIVATION_TOKEN\n", RequestReading::kBad, {}},
      {"raise  DESKTOP_STARTUP_ID=a\n", RequestReading::kBad, {}},
      {"raise \"NAME\"=a\n", RequestReading::kBad, {}},
      {"raise =a\n", RequestReading::kBad, {}},
      {"raise\nraise\n", RequestReading::kBad, {}},
      {"raise DESKTOP_STARTUP_ID=" + QByteArray(kMaxRequestSize, 'x'), RequestReading::kBad, {}},
  };
  for (const auto& c : cases) {
    const RequestReading reading = ReadRequest(c.bytes);
    EXPECT_EQ(reading.status, c.status) << c.bytes.constData();
    if (c.status == RequestReading::kComplete) {
      EXPECT_EQ(reading.ids, c.ids) << c.bytes.constData();
    }
  }
}

TEST(ActivationIdsFromEnvironment, TakesTheLaunchersValidIds) {
  const struct {
    QByteArray startupId, token;
    ActivationIds expected;
  } cases[] = {
      {"kde-launch_TIME99", "a\nb", {"kde-launch_TIME99", "a\nb"}},
      {"launcher with space \"and\" \\_TIME3", "", {"launcher with space \"and\" \\_TIME3", {}}},
      {QByteArray(3000, 'l'), "caf\xe9", {QByteArray(3000, 'l'), {}}},
  };
  for (const auto& c : cases) {
    ScopedEnv startupId("DESKTOP_STARTUP_ID", c.startupId);
    ScopedEnv token("XDG_ACTIVATION_TOKEN", c.token);
    EXPECT_EQ(ActivationIdsFromEnvironment(), c.expected) << c.startupId.left(40).constData();
  }
}

}  // namespace
}  // namespace glyphmint
