#include "CvWatchDir.h"

#include <algorithm>

#include "ChangeNotify.h"
#include "ExceptionHook.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvWatchDir, vcl::TComponent) {
    using T = TCvWatchDir;
    B.Property("About", &T::About, &T::SetAbout);
    B.Property("Directory", &T::Directory, &T::SetDirectory);
    // Without a filter there is nothing to store: reading File_Change back
    // would start watching where nothing was watched.
    B.Property("WatchType", &T::WatchType, &T::SetWatchType).Stored([](const TObject& O) {
        return static_cast<const T&>(O).Filter() != 0;
    });
    B.Property("WatchTime", &T::WatchTime, &T::SetWatchTime);
    B.Property("WatchSubTrees", &T::WatchSubTrees, &T::SetWatchSubTrees);
}

namespace {

constexpr uint32_t MinWaitTime = 25;

}  // namespace

// ---------------------------------------------------------------------------
// TCvWatchThread

TCvWatchThread::TCvWatchThread(TCvWatchDir* ASender, std::string ADirectory, uint32_t AFilter, uint32_t AWaitTime,
                               bool ASubTrees, TNotifyEvent AOnChange)
    : TThread(false),
      FSender(ASender),
      FDirectory(std::move(ADirectory)),
      FFilter(AFilter),
      FWaitTime(std::max(AWaitTime, MinWaitTime)),
      FSubTrees(ASubTrees),
      FOnChange(std::move(AOnChange)) {}

TCvWatchThread::~TCvWatchThread() {
    CancelWait();
    // Execute reads this object's members: stop it before they go.
    Shutdown();
}

void TCvWatchThread::CancelWait() {
    if (void* h = FHandle.exchange(nullptr)) FindCloseChangeNotification(h);
}

void TCvWatchThread::Execute() {
    HANDLE h = FindFirstChangeNotification(FDirectory.c_str(), FSubTrees, FFilter);
    if (h == INVALID_HANDLE_VALUE) return;
    FHandle.store(h);
    while (!Terminated()) {
        const DWORD r = WaitForSingleObject(h, FWaitTime);
        if (r == WAIT_FAILED) break;  // cancelled, or the folder is gone
        if (r == WAIT_OBJECT_0) {
            try {
                Synchronize([this] { DoOnChange(); });
            } catch (const EThread&) {
                // Shut down, or freed from inside the handler: this object
                // may be gone.  The handle is closed by CancelWait or, at the
                // latest, stays dead with the process.
                FindCloseChangeNotification(h);
                return;
            }
        }
        // A re-arm that fails ends the watch rather than firing without end.
        if (!FindNextChangeNotification(h)) break;
    }
    if (FHandle.exchange(nullptr)) FindCloseChangeNotification(h);
}

void TCvWatchThread::DoOnChange() {
    if (!FOnChange) return;
    try {
        CallEvent(FOnChange, FSender);
    } catch (...) {
        HandleApplicationException(FSender);
    }
}

// ---------------------------------------------------------------------------
// TCvWatchDir

TCvWatchDir::~TCvWatchDir() { Stop(); }

uint32_t TCvWatchDir::FilterOf(TCvWatchTypes Value) {
    switch (Value) {
        case TCvWatchTypes::File_Change: return FILE_NOTIFY_CHANGE_FILE_NAME;
        case TCvWatchTypes::Dir_Change: return FILE_NOTIFY_CHANGE_DIR_NAME;
        case TCvWatchTypes::Attributes_Change: return FILE_NOTIFY_CHANGE_ATTRIBUTES;
        case TCvWatchTypes::Size_Change: return FILE_NOTIFY_CHANGE_SIZE;
        case TCvWatchTypes::LastWrite_Change: return FILE_NOTIFY_CHANGE_LAST_WRITE;
        case TCvWatchTypes::Security_Change: return FILE_NOTIFY_CHANGE_SECURITY;
    }
    return 0;
}

TCvWatchTypes TCvWatchDir::GetWatchType() const {
    for (TCvWatchTypes t : {TCvWatchTypes::File_Change, TCvWatchTypes::Dir_Change, TCvWatchTypes::Attributes_Change,
                            TCvWatchTypes::Size_Change, TCvWatchTypes::LastWrite_Change,
                            TCvWatchTypes::Security_Change})
        if (FilterOf(t) == FFilter) return t;
    return TCvWatchTypes::File_Change;
}

void TCvWatchDir::SetWatchType(TCvWatchTypes Value) { FFilter = FilterOf(Value); }

void TCvWatchDir::Start() {
    if (FThread) return;
    FThread = NewThread<TCvWatchThread>(this, FDirectory, FFilter, FWatchTime, FWatchSubTrees, FOnChange);
}

void TCvWatchDir::Stop() {
    TCvWatchThread* thread = FThread;
    if (!thread) return;
    FThread = nullptr;
    thread->Terminate();
    thread->CancelWait();
    delete thread;
}

}  // namespace corvane
