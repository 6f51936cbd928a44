// TCvWatchDir: events on the main thread with the component as Sender,
// starting and stopping, and the watch ending by itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include "ChangeNotify.h"
#include "CvWatchDir.h"
#include "Filer.h"
#include "TempDir.h"
#include "Thread.h"

using namespace corvane;
using namespace vcl;
using corvane_test::TTempDir;

namespace {

// Serves Synchronize calls until Done or ten seconds of real time have
// passed (a bound for a broken build, not a timing under test).
template <class P>
bool ServeUntil(P Done) {
    for (int i = 0; i < 1000 && !Done(); ++i) CheckSynchronize(10);
    return Done();
}

// Changes made before the watcher has set up its notification are not
// its to see: wait until it has.
void WaitUntilWatching(TCvWatchDir& W) {
    for (int i = 0; i < 1000 && W.Watcher() && !W.Watcher()->Watching(); ++i) usleep(10000);
    ASSERT_TRUE(W.Watcher() && W.Watcher()->Watching());
}

}  // namespace

TEST(WatchDir, OnChangeRunsOnTheMainThreadWithTheComponent) {
    TTempDir dir("watchdir");
    TCvWatchDir watch(nullptr);
    watch.SetDirectory(dir.Path());
    watch.SetWatchType(TCvWatchTypes::File_Change);
    int changes = 0;
    TObject* sender = nullptr;
    bool mainThread = false;
    watch.SetOnChange([&](TObject* S) {
        ++changes;
        sender = S;
        mainThread = IsMainThread();
    });
    watch.Start();
    TCvWatchThread* first = watch.Watcher();
    watch.Start();  // a second Start keeps the watcher
    EXPECT_EQ(watch.Watcher(), first);
    WaitUntilWatching(watch);
    dir.Write("a.txt", "x");
    ASSERT_TRUE(ServeUntil([&] { return changes > 0; }));
    EXPECT_EQ(sender, &watch);
    EXPECT_TRUE(mainThread);
    watch.Stop();
    EXPECT_EQ(watch.Watcher(), nullptr);

    // Started again with other settings: a fresh watcher with those.
    watch.SetWatchType(TCvWatchTypes::Dir_Change);
    watch.SetWatchTime(0);
    watch.Start();
    EXPECT_EQ(watch.Watcher()->WaitTime(), 25u);
    changes = 0;
    WaitUntilWatching(watch);
    dir.Write("b.txt", "x");  // a file: not watched now
    mkdir((dir / "sub").c_str(), 0755);
    ASSERT_TRUE(ServeUntil([&] { return changes > 0; }));
    watch.Stop();
}

TEST(WatchDir, WatchersThatEndAtOnce) {
    TTempDir dir("watchdir");
    TCvWatchDir watch(nullptr);
    int changes = 0;
    watch.SetOnChange([&](TObject*) { ++changes; });
    watch.SetDirectory(dir.Path());
    watch.Start();  // no WatchType set: no filter
    watch.Watcher()->WaitFor();
    EXPECT_TRUE(watch.Watcher()->Finished());
    watch.Stop();
    watch.SetWatchType(TCvWatchTypes::File_Change);
    watch.SetDirectory(dir / "missing");
    watch.Start();
    watch.Watcher()->WaitFor();
    watch.Stop();
    // The watched folder goes away: the watch ends instead of firing on.
    const std::string gone = dir.Make("gone");
    watch.SetDirectory(gone);
    watch.Start();
    rmdir(gone.c_str());
    watch.Watcher()->WaitFor();
    EXPECT_TRUE(watch.Watcher()->Finished());
    CheckSynchronize(0);
    EXPECT_EQ(changes, 0);
    watch.Stop();
}

TEST(WatchDir, StopNeverWaitsOutALongWatchTimeAndMayRunInTheHandler) {
    TTempDir dir("watchdir");
    auto* watch = new TCvWatchDir(nullptr);
    watch->SetDirectory(dir.Path());
    watch->SetWatchType(TCvWatchTypes::File_Change);
    watch->SetWatchTime(65535);
    watch->Start();
    watch->Stop();  // cancels the wait: returns without the 65 s
    // A handler that stops the watch, another change waiting meanwhile.
    int changes = 0;
    watch->SetOnChange([&](TObject*) {
        ++changes;
        watch->Stop();
    });
    watch->Start();
    WaitUntilWatching(*watch);
    dir.Write("a.txt", "x");
    ASSERT_TRUE(ServeUntil([&] { return changes > 0; }));
    EXPECT_EQ(watch->Watcher(), nullptr);
    dir.Write("b.txt", "x");
    CheckSynchronize(50);
    EXPECT_EQ(changes, 1);
    // Destroying a running watch stops it, also with an event queued.
    watch->SetOnChange([&](TObject*) { ++changes; });
    watch->Start();
    WaitUntilWatching(*watch);
    dir.Write("c.txt", "x");
    delete watch;
    CheckSynchronize(0);
    EXPECT_EQ(changes, 1);
}

TEST(WatchDir, WatchTypeStreamsOnlyWhenSet) {
    RegisterClass(TCvWatchDir::StaticClass());
    TCvWatchDir watch(nullptr);
    EXPECT_EQ(watch.WatchType(), TCvWatchTypes::File_Change);
    EXPECT_EQ(watch.Filter(), 0u);
    EXPECT_EQ(ComponentToString(&watch).find("WatchType"), std::string::npos);
    TCvWatchDir copy(nullptr);
    StringToComponent(ComponentToString(&watch), &copy);
    EXPECT_EQ(copy.Filter(), 0u);
    watch.SetWatchType(TCvWatchTypes::Security_Change);
    watch.SetWatchSubTrees(true);
    StringToComponent(ComponentToString(&watch), &copy);
    EXPECT_EQ(copy.Filter(), FILE_NOTIFY_CHANGE_SECURITY);
    EXPECT_TRUE(copy.WatchSubTrees());
    EXPECT_EQ(copy.Directory(), "c:\\");
}
