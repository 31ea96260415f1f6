// The run's private temporary folder: private, under TMPDIR, gone with the object.
#include "app/private_temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(PrivateTempFolderTest, PrivateUnderTmpdirAndRemovedWithItsFiles) {
  const std::string parent = std::filesystem::current_path().string();
  setenv("TMPDIR", parent.c_str(), 1);
  std::string path;
  {
    vela::PrivateTempFolder temp;
    std::string error;
    ASSERT_TRUE(temp.Create("vela-test", &error)) << error;
    path = temp.path();
    EXPECT_EQ(path.rfind(parent + "/vela-test.", 0), 0u) << path;
    struct stat info{};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    temp.UseAsTmpdir();
    EXPECT_STREQ(getenv("TMPDIR"), path.c_str());
    std::ofstream(path + "/settings.xml") << "<secret/>";
  }
  EXPECT_FALSE(std::filesystem::exists(path));

  setenv("TMPDIR", (parent + "/missing").c_str(), 1);
  vela::PrivateTempFolder none;
  std::string error;
  EXPECT_FALSE(none.Create("vela-test", &error));
  EXPECT_NE(error.find("missing/: No such file"), std::string::npos) << error;
  EXPECT_TRUE(none.path().empty());
  setenv("TMPDIR", parent.c_str(), 1);
}

}  // namespace
