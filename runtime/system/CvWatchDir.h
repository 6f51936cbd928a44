// CvWatchDir.h - TCvWatchDir, raises OnChange on the main thread when a
// folder changes.
//
//     auto* watch = new TCvWatchDir(Form);
//     watch->SetDirectory("/home/ann/inbox");
//     watch->SetWatchType(File_Change);        // files created, deleted, renamed
//     watch->SetWatchSubTrees(true);
//     watch->SetOnChange([](TObject* Sender) { ... });
//     watch->Start();
//
// A worker thread (TCvWatchThread) waits for the folder's change
// notification and runs OnChange on the main thread through Synchronize,
// with the component as Sender.  Several changes between two waits give one
// event.  Start with no WatchType set, or for a folder that does not exist,
// starts a watcher that ends at once.  The watch ends by itself when the
// folder goes away.  Stop returns promptly: it cancels the watcher's wait
// instead of waiting out WatchTime, and drops an event waiting for the main
// thread.  Properties changed while watching take effect at the next Start.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Classes.h"
#include "Thread.h"

namespace corvane {

VCL_ENUM_CLASS(TCvWatchTypes, File_Change, Dir_Change, Attributes_Change, Size_Change, LastWrite_Change,
               Security_Change)

class TCvWatchDir;

// The watcher: its own copies of the settings, taken when it is created.
class TCvWatchThread : public vcl::TThread {
public:
    TCvWatchThread(TCvWatchDir* ASender, std::string ADirectory, uint32_t AFilter, uint32_t AWaitTime,
                   bool ASubTrees, vcl::TNotifyEvent AOnChange);
    ~TCvWatchThread() override;

    // Ends a wait in progress (any thread); the watcher then ends.
    void CancelWait();
    uint32_t WaitTime() const { return FWaitTime; }
    // True while the notification is set up: changes from then on are seen.
    bool Watching() const { return FHandle.load() != nullptr; }

protected:
    void Execute() override;

private:
    // Main thread: runs the handler with the component as Sender.
    void DoOnChange();

    TCvWatchDir* const FSender;
    const std::string FDirectory;
    const uint32_t FFilter;
    const uint32_t FWaitTime;
    const bool FSubTrees;
    const vcl::TNotifyEvent FOnChange;
    std::atomic<void*> FHandle{nullptr};
};

class TCvWatchDir : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCvWatchDir)
public:
    explicit TCvWatchDir(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}
    ~TCvWatchDir() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    const std::string& Directory() const { return FDirectory; }
    void SetDirectory(const std::string& Value) { FDirectory = Value; }
    // The kind of change watched for.  Before any is set it reads
    // File_Change, but no filter is held (and none is stored).
    TCvWatchTypes WatchType() const { return GetWatchType(); }
    TCvWatchTypes GetWatchType() const;
    void SetWatchType(TCvWatchTypes Value);
    // The change filter held (FILE_NOTIFY_CHANGE_...), 0 while none is set.
    uint32_t Filter() const { return FFilter; }
    // Milliseconds between two looks at Terminated; below 25 counts as 25.
    uint16_t WatchTime() const { return FWatchTime; }
    void SetWatchTime(uint16_t Value) { FWatchTime = Value; }
    bool WatchSubTrees() const { return FWatchSubTrees; }
    void SetWatchSubTrees(bool Value) { FWatchSubTrees = Value; }
    const vcl::TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(vcl::TNotifyEvent Value) { FOnChange = std::move(Value); }

    void Start();
    void Stop();
    // The running watcher, or null.
    TCvWatchThread* Watcher() const { return FThread; }

    static uint32_t FilterOf(TCvWatchTypes Value);

private:
    uint8_t FAbout = 0;
    std::string FDirectory = "c:\\";
    uint32_t FFilter = 0;
    uint16_t FWatchTime = 25;
    bool FWatchSubTrees = false;
    vcl::TNotifyEvent FOnChange;
    TCvWatchThread* FThread = nullptr;
};

}  // namespace corvane
