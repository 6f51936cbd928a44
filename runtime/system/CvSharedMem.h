// CvSharedMem.h - TCvSharedMem, a named block of memory shared between
// processes.
//
//     auto* shared = new TCvSharedMem(Form);
//     shared->SetBlockSize(4096);
//     shared->SetBlockName("MyAppStatus");       // maps the block
//     if (!shared->BlockExists()) ...            // this process made it first
//     std::memcpy(shared->BlockAddress(), "hello", 6);
//
// Setting BlockSize or BlockName releases the block and maps it again with
// the new values (not in the designer).  Two processes that set the same
// name share the block; the second sees BlockExists True.  A block that
// exists already with fewer bytes than BlockSize is refused ("Filemapping
// open error"), so BlockSize bytes can always be written at BlockAddress.
#pragma once

#include <cstdint>
#include <string>

#include "Classes.h"

namespace corvane {

class TCvSharedMem : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCvSharedMem)
public:
    explicit TCvSharedMem(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}
    ~TCvSharedMem() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    int32_t BlockSize() const { return FBlockSize; }
    void setfSize(int32_t Value);
    void SetBlockSize(int32_t Value) { setfSize(Value); }
    const std::string& BlockName() const { return FBlockName; }
    void Setfname(const std::string& Value);
    void SetBlockName(const std::string& Value) { Setfname(Value); }
    bool BlockExists() const { return FBlockExists; }
    // Read only: the written value is dropped.
    void SetBlockExists(bool) {}
    // The start of the shared block; null while nothing is mapped.
    void* BlockAddress() const { return FAddress; }

    // Maps the block when BlockSize and BlockName are set (not in the
    // designer); raises "TCvSharedmem Allocation error" or "Filemapping open
    // error".
    void Alloc();
    // Releases the block.
    void Dealloc();

private:
    uint8_t FAbout = 0;
    int32_t FBlockSize = 0;
    std::string FBlockName;
    bool FBlockExists = false;
    void* FMapping = nullptr;
    void* FAddress = nullptr;
};

}  // namespace corvane
