// The wizard window: resizable, opening at its default size, and at the size
// it had when it last closed (kept in a private file).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/window_size_store.h"
#include "wizard_driver.h"

using namespace vela;

namespace fs = std::filesystem;

namespace {

TEST(WizardFrame, ResizableAndRemembersItsSizeInAPrivateFile) {
  const fs::path folder = fs::current_path() / "window-state" / "vela";
  fs::remove_all(folder.parent_path());
  FakeWorld world;
  WizardServices services = world.Services();
  services.windowSizePath = (folder / "wizard-window").string();
  {
    auto frame = StartWizard(services);
    EXPECT_EQ(frame->size(), WizardFrame::kDefaultSize);
    EXPECT_EQ(frame->minimumSize(), WizardFrame::kMinimumSize);
    EXPECT_GT(frame->maximumWidth(), WizardFrame::kDefaultSize.width());
    frame->resize(900, 600);
    frame->set_quit_mode(kQuitNow);
    frame->CloseNow();
  }
  struct stat st {};
  ASSERT_EQ(stat(services.windowSizePath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  {
    auto frame = StartWizard(services);
    EXPECT_EQ(frame->size(), QSize(900, 600));
    frame->set_quit_mode(kQuitNow);
    frame->CloseNow();
  }
  fs::remove_all(folder.parent_path());
}

TEST(WizardFrame, AStoredSizeThatMakesNoSenseIsIgnored) {
  const fs::path file = fs::current_path() / "wizard-window-bad";
  const struct {
    const char* text;
    int width;  // 0: none read
    int height;
  } cases[] = {
      {"width=900\nheight=600\n", 900, 600},
      {"height=600\nwidth=900", 900, 600},
      {"width=900\n", 0, 0},
      {"width=-900\nheight=600\n", 0, 0},
      {"width=99999999999999999999\nheight=600\n", 0, 0},
      {"width=900x\nheight=600\n", 0, 0},
      {"width=0\nheight=600\n", 0, 0},
      {"", 0, 0},
      {"\x01\x02garbage", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(file, std::ios::trunc) << c.text;
    const WindowSize size = LoadWindowSize(file.string());
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
  // A frame given such a file opens at its default size; one smaller than the
  // least it can be opens at that least.
  FakeWorld world;
  WizardServices services = world.Services();
  services.windowSizePath = file.string();
  std::ofstream(file, std::ios::trunc) << "width=abc\nheight=600\n";
  auto frame = StartWizard(services);
  EXPECT_EQ(frame->size(), WizardFrame::kDefaultSize);
  std::ofstream(file, std::ios::trunc) << "width=100\nheight=100\n";
  auto small = StartWizard(services);
  EXPECT_EQ(small->size(), WizardFrame::kMinimumSize);
  // One kept from a larger screen fits this one.
  std::ofstream(file, std::ios::trunc) << "width=3000\nheight=2000\n";
  auto large = StartWizard(services);
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  EXPECT_EQ(large->size(), QSize(3000, 2000).boundedTo(screen));
  EXPECT_LT(large->width(), 3000);
  EXPECT_FALSE(LoadWindowSize("").valid());
  EXPECT_FALSE(SaveWindowSize("", {900, 600}));
  frame.reset();
  small.reset();
  large.reset();
  fs::remove(file);
}

}  // namespace
