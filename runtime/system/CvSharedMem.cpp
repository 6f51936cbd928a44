/*
 * Maps a named block of memory backed by the paging file so processes can share it, keeping the
 * mapping handle and the view's address as the component's state. Changing the size or the name
 * first releases the old block, then maps again with both current values, so Alloc and Dealloc
 * stay paired around every change.
 */
#include "CvSharedMem.h"

#include "Exceptions.h"
#include "FileMapping.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvSharedMem, vcl::TComponent) {
    using T = TCvSharedMem;
    B.Property("About", &T::About, &T::SetAbout);
    B.Property("BlockSize", &T::BlockSize, &T::setfSize).Default(0);
    B.Property("BlockName", &T::BlockName, &T::Setfname);
    // Read only: shown, never stored.
    B.Property("BlockExists", &T::BlockExists, &T::SetBlockExists).Stored([](const TObject&) { return false; });
}

TCvSharedMem::~TCvSharedMem() {
    try {
        Dealloc();
    } catch (const Exception&) {
        // Nothing is left to release that a destructor could report.
    }
}

// If Alloc raises, the new size stays stored with nothing mapped, and BlockAddress is null.
void TCvSharedMem::setfSize(int32_t Value) {
    Dealloc();
    FBlockSize = Value;
    Alloc();
}

void TCvSharedMem::Setfname(const std::string& Value) {
    Dealloc();
    FBlockName = Value;
    Alloc();
}

void TCvSharedMem::Alloc() {
    if (IsDesigning() || FBlockSize == 0 || FBlockName.empty()) return;
    if (FBlockSize < 0) throw Exception("TCvSharedmem Allocation error");
    HANDLE h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(FBlockSize),
                                 FBlockName.c_str());
    if (!h) throw Exception("TCvSharedmem Allocation error");
    // Read right after the create call, before any other API call can change the last error.
    FBlockExists = GetLastError() == ERROR_ALREADY_EXISTS;
    FMapping = h;
    // The block someone else made may be smaller than ours: never hand out
    // an address whose BlockSize bytes run past it.
    void* view = FileMappingSize(h) >= static_cast<uint64_t>(FBlockSize) ? MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, 0)
                                                                         : nullptr;
    if (!view) {
        CloseHandle(h);
        FMapping = nullptr;
        FBlockExists = false;
        throw Exception("Filemapping open error");
    }
    FAddress = view;
}

void TCvSharedMem::Dealloc() {
    if (IsDesigning()) return;
    // Each field is cleared before its release call, so a release that raises leaves no stale
    // address or handle, and a later Dealloc does not release it twice.
    FBlockExists = false;
    if (FAddress) {
        void* a = FAddress;
        FAddress = nullptr;
        if (!UnmapViewOfFile(a)) throw Exception("Filemapping unmapview error");
    }
    if (FMapping) {
        void* h = FMapping;
        FMapping = nullptr;
        if (!CloseHandle(h)) throw Exception("FileMapping close error");
    }
}

}  // namespace corvane
