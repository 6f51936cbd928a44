// CvFileCRC.h - TCvFileCRC, the CRC-32 or CRC-16 of a file as hexadecimal
// text, computed as soon as the file name is set.
//
//     auto* crc = new TCvFileCRC(Form);
//     crc->SetUse32Bit(true);
//     crc->SetFilename("/etc/hostname");
//     Label1->SetCaption(crc->CRC());    // "3610A686"
//
// CRC-32 is the checksum of ISO-HDLC (zip, PNG, Ethernet): eight upper-case
// hexadecimal digits.  CRC-16 is CRC-16/CCITT-FALSE (polynomial 0x1021,
// start 0xFFFF, not reflected): four digits, also for an empty file
// ("FFFF").  A name of a file that does not exist gives an empty CRC; a file
// that cannot be opened shows "Error opening the file" and fires
// OnFileOpenError.  With Background set, the application handles its
// messages between blocks; a Filename or Use32Bit set meanwhile (from an
// event) makes the running computation start over for the new settings, so
// CRC always belongs to the current Filename and Use32Bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Classes.h"

namespace corvane {

// The running checksums, usable on their own.  Start a CRC-32 with
// 0xFFFFFFFF and complement the end value; start a CRC-16 with 0xFFFF.
uint32_t Crc32Update(uint32_t Crc, const void* Data, size_t Size);
uint16_t Crc16Update(uint16_t Crc, const void* Data, size_t Size);

class TCvFileCRC : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCvFileCRC)
public:
    explicit TCvFileCRC(vcl::TComponent* AOwner);
    ~TCvFileCRC() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    bool Background() const { return FBackground; }
    void SetBackground(bool Value) { FBackground = Value; }
    const std::string& Filename() const { return FFilename; }
    void SetFilename(const std::string& Value);
    // The checksum text; writing it has no effect.
    const std::string& CRC() const { return FCRC; }
    void SetCRC(const std::string& Value) { FScratch = Value; }
    bool Use32Bit() const { return FUse32Bit; }
    void Set32(bool Value);
    void SetUse32Bit(bool Value) { Set32(Value); }
    const vcl::TNotifyEvent& OnMemAllocError() const { return FOnMemAllocError; }
    void SetOnMemAllocError(vcl::TNotifyEvent Value) { FOnMemAllocError = std::move(Value); }
    const vcl::TNotifyEvent& OnFileOpenError() const { return FOnFileOpenError; }
    void SetOnFileOpenError(vcl::TNotifyEvent Value) { FOnFileOpenError = std::move(Value); }

    // The checksum text of a file with the current Use32Bit; "" when it
    // cannot be read (after the message and OnFileOpenError).
    std::string CRCFile(const std::string& FileName);

private:
    void Recompute();

    uint8_t FAbout = 0;
    bool FBackground = false;
    std::string FFilename;
    std::string FCRC;
    std::string FScratch;
    bool FUse32Bit = false;
    vcl::TNotifyEvent FOnMemAllocError;
    vcl::TNotifyEvent FOnFileOpenError;
    // Set while a computation runs; a setter called meanwhile bumps the
    // generation, which makes the running computation start over.
    bool FComputing = false;
    uint64_t FGeneration = 0;
    std::shared_ptr<bool> FAlive;
};

}  // namespace corvane
