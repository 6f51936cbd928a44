// OsInternal.h - the kernel object table behind the handles of WinBase.h.
// Internal to the os layer; never installed.
#pragma once

#include <memory>
#include <string>

#include "WinBase.h"

namespace vcl::os {

// A kernel object.  Wait and Close may be called from any thread, and Close
// may run while another thread is inside Wait: it must end that wait.
class TKernelObject {
public:
    virtual ~TKernelObject() = default;
    // WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
    virtual DWORD Wait(DWORD TimeoutMs);
    // Called once, when the handle is closed.
    virtual void Close() {}
};

// Enters an object; returns its new handle (never reused).
HANDLE AddObject(std::shared_ptr<TKernelObject> Object);
// The object of a live handle, or null (last error ERROR_INVALID_HANDLE).
std::shared_ptr<TKernelObject> FindObject(HANDLE Handle);
template <class T>
std::shared_ptr<T> FindObjectAs(HANDLE Handle) {
    std::shared_ptr<T> p = std::dynamic_pointer_cast<T>(FindObject(Handle));
    if (!p) SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

// Sets the last error from errno and returns FALSE.
BOOL FailErrno();
BOOL Fail(DWORD Code);

// Waits until Fd is readable, or CancelFd is, or TimeoutMs of real time
// passed.  1 for Fd, 0 for a time-out, -1 for a cancel or an error.  The
// wait counts as a wait outside the platform (Sleep.h).
int WaitReadable(int Fd, int CancelFd, DWORD TimeoutMs);

}  // namespace vcl::os
