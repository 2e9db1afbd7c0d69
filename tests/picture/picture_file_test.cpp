// The picture's file (--svg=FILE): opened before anything is listed, so a
// path that cannot be written fails at once with nothing listed; otherwise
// it holds the picture and nothing else, and the listing is the same as
// without it.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/command_line.h"
#include "dialogue/roots_picture.h"
#include "picture/rendered_image.h"
#include "support/program_runner.h"

namespace {

using nthroots::testing::ChildStream;
using nthroots::testing::ExitStatus;
using nthroots::testing::ProgramCall;
using nthroots::testing::ReadFile;
using nthroots::testing::RunProgram;

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "nthroots_picture_file_" + std::to_string(getpid()) + "_" + name;
}

/// The picture the program is to write for these operands, as the picture
/// writer makes it.
std::string ExpectedPicture(const std::vector<std::string>& operands) {
  return nthroots::RootsPicture(nthroots::ParseCommandLine(operands));
}

TEST(PictureFile, APathThatCannotBeWrittenFailsAtOnceWithNothingListed) {
  const std::string directory = TempPath("directory");
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  struct Case {
    std::string path;
    std::string why;
  } cases[] = {
      {"/nonexistent/x.svg", "No such file or directory"},
      {directory, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A million roots would take a while to list; nothing of them comes.
    const auto run = RunProgram({.arguments = {"--svg=" + c.path, "1000000", "1", "0"}});
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "nthroots: cannot write '" + c.path + "': " + c.why + "\n");
    EXPECT_EQ(run.status, ExitStatus::Code(1));
  }
  rmdir(directory.c_str());
}

TEST(PictureFile, HoldsThePictureAloneAndTheListingStaysAsItIs) {
  const std::vector<std::string> operand_sets[] = {{"-d", "5", "7", "1", "1"}, {"--csv", "-e", "polar", "12", "2", "1"}};
  for (const auto& operands : operand_sets) {
    SCOPED_TRACE(operands[0]);
    const std::string path = TempPath("roots.svg");
    // An earlier, longer file is replaced, not written over in part.
    nthroots::testing::WriteFile(path, std::string(200000, 'x'));
    std::vector<std::string> with_picture = {"--svg=" + path};
    with_picture.insert(with_picture.end(), operands.begin(), operands.end());
    const auto run = RunProgram({.arguments = with_picture});
    const auto plain = RunProgram({.arguments = operands});
    EXPECT_EQ(run.status, ExitStatus::Code(0));
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, plain.output);
    EXPECT_EQ(ReadFile(path), ExpectedPicture(operands));
    unlink(path.c_str());
  }
}

TEST(PictureFile, AClosedStandardStreamNeverBecomesThePicturesFile) {
  const std::vector<std::string> operands = {"3", "8", "0"};
  const std::string path = TempPath("closed.svg");
  // Standard output closed: the listing fails, as it does without a
  // picture, and the file holds no listing.
  ProgramCall call{.arguments = {"--svg=" + path, "3", "8", "0"}, .output_to = ChildStream::Closed()};
  auto run = RunProgram(call);
  EXPECT_EQ(run.errors, "nthroots: write error: Bad file descriptor\n");
  EXPECT_EQ(run.status, ExitStatus::Code(1));
  EXPECT_EQ(ReadFile(path).find("Root 1"), std::string::npos);
  unlink(path.c_str());

  // Standard error closed: listing and picture as always.
  call.output_to = ChildStream::Pipe();
  call.errors_to = ChildStream::Closed();
  run = RunProgram(call);
  EXPECT_EQ(run.status, ExitStatus::Code(0));
  EXPECT_EQ(run.output, RunProgram({.arguments = operands}).output);
  EXPECT_EQ(ReadFile(path), ExpectedPicture(operands));
  unlink(path.c_str());
}

TEST(PictureFile, AFailedWriteIsReportedAfterTheListing) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const auto run = RunProgram({.arguments = {"--svg=/dev/full", "3", "8", "0"}});
  EXPECT_EQ(run.output, RunProgram({.arguments = {"3", "8", "0"}}).output);
  EXPECT_EQ(run.errors, "nthroots: cannot write '/dev/full': No space left on device\n");
  EXPECT_EQ(run.status, ExitStatus::Code(1));
}

}  // namespace
