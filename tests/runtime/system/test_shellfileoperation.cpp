// TCvShellFileOperation with the platform's dialogs, answered by the
// headless scripts.
#include <gtest/gtest.h>

#include <filesystem>

#include "CvShellFileOperation.h"
#include "Forms.h"
#include "ShellDialogs.h"
#include "StdCtrls.h"
#include "TempDir.h"

using namespace corvane;
using namespace vcl;
using corvane_test::ReadAll;
using corvane_test::TTempDir;
namespace fs = std::filesystem;

namespace {

// Clicks the named button of the form the modal script is given.
TModalScript Click(const std::string& Button, std::vector<std::string>* Seen = nullptr) {
    // Button and the Seen pointer are captured by value; the caption and Message label are
    // recorded before any click, and a missing button means nothing is clicked.
    return [Button, Seen](TCustomForm& Form) {
        if (Seen) {
            auto* text = dynamic_cast<TLabel*>(Form.FindComponent("Message"));
            Seen->push_back(Form.Caption() + "|" + (text ? text->Caption() : ""));
        }
        if (auto* b = dynamic_cast<TButton*>(Form.FindComponent(Button))) b->Click();
    };
}

}  // namespace

TEST(ShellFileOperation, TheSourceFolderIsTheOneNamed) {
    TTempDir dir("shellop");
    dir.Write("data/a.txt", "in data");
    dir.Write("a.txt", "in the parent");
    dir.Make("out");
    TForm form(nullptr);
    TCvShellFileOperation op(&form);
    // With no trailing delimiter, the name must still be joined with a separator, so the file
    // comes from data and not from the parent.
    op.SetSourceDirectory(dir / "data");  // no trailing delimiter
    op.Files()->Add("a.txt");
    op.SetDestinationDirectory(dir / "out");
    op.SetOptions({soSilent});
    // SourceList ends each entry with a NUL and the whole list with one more.
    EXPECT_EQ(op.SourceList(), dir / "data/a.txt" + std::string(1, '\0') + '\0');
    EXPECT_TRUE(op.Execute());
    EXPECT_EQ(ReadAll(dir / "out/a.txt"), "in data");
    // Entries with their own leading delimiter, classic style.
    op.SetSourceDirectory(dir / "data/");
    op.Files()->Clear();
    // A leading backslash in the entry must not yield a doubled separator; the expected list
    // equals the one above.
    op.Files()->Add("\\a.txt");
    EXPECT_EQ(op.SourceList(), dir / "data/a.txt" + std::string(1, '\0') + '\0');
    // Moving: the parent's file of the same name stays where it is.
    op.SetOperation(sMove);
    op.SetDestinationDirectory(dir.Make("moved"));
    op.SetOptions({soSilent, soNoConfirmMKDir});
    EXPECT_TRUE(op.Execute());
    EXPECT_EQ(ReadAll(dir / "moved/a.txt"), "in data");
    // Moving removes the source but leaves the parent's file of the same name untouched.
    EXPECT_EQ(ReadAll(dir / "a.txt"), "in the parent");
    EXPECT_FALSE(fs::exists(dir / "data/a.txt"));
}

TEST(ShellFileOperation, QuestionsAnsweredThroughTheDialog) {
    TTempDir dir("shellop");
    for (const char* n : {"1.txt", "2.txt", "3.txt"}) {
        dir.Write(std::string("src/") + n, "new");
        dir.Write(std::string("dst/") + n, "old");
    }
    TForm form(nullptr);
    TCvShellFileOperation op(&form);
    op.SetSourceDirectory(dir / "src");
    // The wildcard matches all three files, and each one collides with a file in dst.
    op.Files()->Add("*.txt");
    op.SetDestinationDirectory(dir / "dst");
    op.SetOptions({soSilent});
    std::vector<std::string> seen;
    {
        // The script answers every modal form; Yes to All on the first question lets the other two
        // replace without asking, so only one question is seen.
        TScriptScope scope(Click("YesToAll", &seen), nullptr);
        EXPECT_TRUE(op.Execute());
    }
    ASSERT_EQ(seen.size(), 1u);  // Yes to All: asked once
    EXPECT_EQ(seen[0], "Confirm File Replace|This folder already contains a file named '1.txt'.\n\n"
                       "Would you like to replace the existing file?");
    EXPECT_EQ(ReadAll(dir / "dst/3.txt"), "new");
    // Cancel: stopped, reported as failed.
    dir.Write("src/1.txt", "newer");
    {
        TScriptScope scope(Click("Cancel"), nullptr);
        EXPECT_FALSE(op.Execute());
    }
    // Cancel on the first question stops the copy, so dst/1.txt keeps the earlier content.
    EXPECT_EQ(ReadAll(dir / "dst/1.txt"), "new");
    // Delete into the trash after the question.
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    op.SetOperation(sDelete);
    // soAllowUndo makes the delete a move to the trash.
    op.SetOptions({soAllowUndo, soSilent});
    op.Files()->Clear();
    op.Files()->Add("2.txt");
    seen.clear();
    {
        TScriptScope scope(Click("Yes", &seen), nullptr);
        EXPECT_TRUE(op.Execute());
    }
    unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Confirm File Delete|Are you sure you want to move '2.txt' to the Trash?");
    EXPECT_EQ(ReadAll(dir / "data/Trash/files/2.txt"), "new");
}

TEST(ShellFileOperation, ProgressWindowCancelsAndErrorsAreShown) {
    TTempDir dir("shellop");
    for (int i = 0; i < 4; ++i) dir.Write("src/f" + std::to_string(i), "x");
    TForm form(nullptr);
    TCvShellFileOperation op(&form);
    op.SetSourceDirectory(dir / "src");
    op.Files()->Add("*");
    op.SetDestinationDirectory(dir / "dst");
    op.SetOptions({soNoConfirmMKDir});
    int updates = 0;
    std::string caption;
    // The progress script runs on every update; on the third it clicks Cancel, and the returned
    // previous script is restored afterwards.
    TShellProgressScript previous = SetShellProgressScript([&](TForm& Progress) {
        caption = Progress.Caption();
        if (++updates == 3)
            if (auto* b = dynamic_cast<TButton*>(Progress.FindComponent("Cancel"))) b->Click();
    });
    EXPECT_FALSE(op.Execute());
    SetShellProgressScript(previous);
    EXPECT_EQ(caption, "Copying...");
    EXPECT_EQ(updates, 3);
    // f0 was copied before the cancel, while f3 was never reached.
    EXPECT_TRUE(fs::exists(dir / "dst/f0"));
    EXPECT_FALSE(fs::exists(dir / "dst/f3"));
    EXPECT_EQ(op.LastFailure(), "The operation was cancelled");

    // A failure shows the shell's error message.
    op.Files()->Clear();
    op.Files()->Add("missing.txt");
    op.SetOptions({soSilent});
    // The shown texts are cleared so that back() is this failure's message.
    Application()->ClearShownTexts();
    EXPECT_FALSE(op.Execute());
    ASSERT_FALSE(Application()->ShownTexts().empty());
    EXPECT_EQ(Application()->ShownTexts().back().Text, "Cannot copy 'missing.txt': No such file or folder");
}

TEST(ShellFileOperation, OwnerMustBeAWindowedControlAndFlagsMap) {
    TComponent owner(nullptr);
    TCvShellFileOperation op(&owner);
    // The owner is checked only at Execute, where a plain TComponent raises EInvalidCast.
    EXPECT_THROW(op.Execute(), EInvalidCast);
    // FlagsOf sets one bit per option and ORs them, so combined sets equal the OR of the single
    // values.
    EXPECT_EQ(TCvShellFileOperation::FlagsOf({soAllowUndo}), 0x40);
    EXPECT_EQ(TCvShellFileOperation::FlagsOf({soConfirmMouse, soMultiDestFiles, soSilent}), 0x07);
    EXPECT_EQ(TCvShellFileOperation::FlagsOf({soFilesOnly, soNoConfirmation, soNoConfirmMKDir, soRenameOnCollision,
                                              soSimpleProgress, soWantMappingHandle}),
              0x80 | 0x10 | 0x200 | 0x08 | 0x100 | 0x20);
    // An empty list: a source list of one NUL and its end.
    EXPECT_EQ(op.SourceList(), std::string(1, '\0'));
}
