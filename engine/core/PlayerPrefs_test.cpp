/*
 * Exercises the preference store against real files in the test's data folder. The tests follow
 * one pattern: choose a file, change values, save, then call UseFile again so that the later reads
 * come from disk rather than memory. They cover a normal round trip, a missing file, a corrupt
 * file, a link beside the target and a path that cannot be written.
 */
#include "engine/core/PlayerPrefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/testing/EngineTest.h"

namespace engine {
namespace {

class PlayerPrefsTest : public testing::EngineTest {
 protected:
  std::string file() const { return dataPath() + "/prefs/prefs.json"; }
};

TEST_F(PlayerPrefsTest, ValuesSurviveARestartOnlyAfterSave) {
  PlayerPrefs::UseFile(file());
  PlayerPrefs::SetInt("level", 7);
  PlayerPrefs::SetFloat("volume", 0.1f);
  PlayerPrefs::SetString("name", "Zoë");
  ASSERT_TRUE(PlayerPrefs::Save());
  // Set after the Save, so it exists in memory only and must be gone after the reload.
  PlayerPrefs::SetInt("unsaved", 1);
  RestartApplication();
  PlayerPrefs::UseFile(file());
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 7);
  // Exact comparison is right: a float widens to double without loss and narrows back to the same
  // float.
  EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.1f);
  EXPECT_EQ(PlayerPrefs::GetString("name"), "Zoë");
  EXPECT_FALSE(PlayerPrefs::HasKey("unsaved"));
  // A value of another type reads as the default.
  EXPECT_EQ(PlayerPrefs::GetInt("name", -1), -1);
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // The mask drops the file-type bits, leaving the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  PlayerPrefs::DeleteKey("level");
  EXPECT_FALSE(PlayerPrefs::HasKey("level"));
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("name"));
}

TEST_F(PlayerPrefsTest, MissingFileStartsEmptySilently) {
  PlayerPrefs::UseFile(file());
  EXPECT_FALSE(PlayerPrefs::HasKey("anything"));
  EXPECT_EQ(log().Count(LogType::Warning), 0);
  EXPECT_EQ(PlayerPrefs::GetString("missing", "fallback"), "fallback");
}

TEST_F(PlayerPrefsTest, CorruptFileStartsEmptyWithOneWarningAndIsKeptAside) {
  std::filesystem::create_directories(dataPath() + "/prefs");
  {
    // The inner scope closes the stream, so the text is on disk before UseFile reads it.
    std::ofstream out(file());
    out << "{ not json";
  }
  PlayerPrefs::UseFile(file());
  EXPECT_FALSE(PlayerPrefs::HasKey("x"));
  EXPECT_EQ(log().Count(LogType::Warning), 1);
  EXPECT_TRUE(std::filesystem::exists(file() + ".corrupt"));
  // Saving again must produce a new file and leave the copy set aside untouched.
  PlayerPrefs::SetInt("x", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  std::ifstream kept(file() + ".corrupt");
  std::string text((std::istreambuf_iterator<char>(kept)), {});
  EXPECT_EQ(text, "{ not json");
}

TEST_F(PlayerPrefsTest, SaveGoesAroundALinkPlantedAtTheOldTemporaryName) {
  const std::string victim = dataPath() + "/victim.txt";
  std::filesystem::create_directories(dataPath() + "/prefs");
  std::ofstream(victim) << "victim";
  // A save that wrote through this name would overwrite victim.txt, so the checks below want its
  // text unchanged, the link still in place and the saved file not a link itself.
  std::filesystem::create_symlink(victim, file() + ".tmp");
  PlayerPrefs::UseFile(file());
  PlayerPrefs::SetInt("level", 3);
  ASSERT_TRUE(PlayerPrefs::Save());
  std::ifstream in(victim);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "victim");
  EXPECT_TRUE(std::filesystem::is_symlink(file() + ".tmp"));
  EXPECT_FALSE(std::filesystem::is_symlink(file()));
  PlayerPrefs::UseFile(file());
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 3);
}

TEST_F(PlayerPrefsTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  PlayerPrefs::UseFile(file());
  PlayerPrefs::SetInt("level", 1);
  ASSERT_TRUE(PlayerPrefs::Save());
  // A folder where the file's temporary neighbour cannot be created: the path's folder is now a file.
  PlayerPrefs::UseFile(file() + "/nested.json");
  // The load above finds nothing and starts empty, so only this value is pending when the write
  // fails.
  PlayerPrefs::SetInt("level", 2);
  EXPECT_FALSE(PlayerPrefs::Save());
  EXPECT_TRUE(PlayerPrefs::IsDirty());
  EXPECT_TRUE(log().Contains("Not a directory", LogType::Error));
  PlayerPrefs::UseFile(file());
  // The value 1 comes from the first file, which the failed save of 2 did not touch.
  EXPECT_EQ(PlayerPrefs::GetInt("level"), 1);
}

}  // namespace
}  // namespace engine
