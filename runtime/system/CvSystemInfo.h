// CvSystemInfo.h - TCvSystemInfo, the machine's facts as published
// properties.
//
//     auto* info = new TCvSystemInfo(Form);
//     Label1->SetCaption(info->PhysMemoryTotal());   // "16318420 KB"
//     Label2->SetCaption(info->ProcessorType());     // "Intel Pentium Pro"
//     info->SetNumLock(true);                        // switches Num Lock on
//
// Nothing is cached: every read asks the system at that moment.  The
// properties are published with setters that discard the value, so they show
// in the designer and stream without effect; only the three key locks have
// real setters, so a form that stores NumLock = False switches Num Lock off
// when it loads.  Memory figures are 64-bit (no wrap above 4 GB).
#pragma once

#include <cstdint>
#include <string>

#include "Classes.h"

namespace corvane {

VCL_ENUM(TOperatingSys, osWin95, osWinNT, osWin32)

class TCvSystemInfo : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCvSystemInfo)
public:
    explicit TCvSystemInfo(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }

// A read-only-in-effect property: its setter lands in a scratch field.
#define CV_SYSINFO_PROP(Type, Name, Scratch) \
    Type Name() const;                       \
    void Set##Name(Type Value) { Scratch = Value; }

    CV_SYSINFO_PROP(int32_t, Colors, FScratchInt)
    CV_SYSINFO_PROP(int32_t, ScreenHeight, FScratchInt)
    CV_SYSINFO_PROP(int32_t, ScreenWidth, FScratchInt)
    CV_SYSINFO_PROP(int32_t, PixelsPerInch, FScratchInt)
    CV_SYSINFO_PROP(std::string, PhysMemoryTotal, FScratchStr)
    CV_SYSINFO_PROP(std::string, PhysMemoryAvail, FScratchStr)
    CV_SYSINFO_PROP(std::string, PhysMemUsed, FScratchStr)
    CV_SYSINFO_PROP(std::string, PagesFileTotal, FScratchStr)
    CV_SYSINFO_PROP(std::string, PagesFileAvail, FScratchStr)
    CV_SYSINFO_PROP(std::string, PagesFileUsed, FScratchStr)
    CV_SYSINFO_PROP(std::string, VirtualMemTotal, FScratchStr)
    CV_SYSINFO_PROP(std::string, VirtualMemAvail, FScratchStr)
    CV_SYSINFO_PROP(std::string, VirtualMemUsed, FScratchStr)
    CV_SYSINFO_PROP(bool, CoProcessor, FScratchBool)
    CV_SYSINFO_PROP(std::string, MemoryLoaded, FScratchStr)
    CV_SYSINFO_PROP(std::string, FreeGDIResources, FScratchStr)
    CV_SYSINFO_PROP(std::string, FreeSystemResources, FScratchStr)
    CV_SYSINFO_PROP(std::string, FreeUserResources, FScratchStr)
    CV_SYSINFO_PROP(std::string, UserName, FScratchStr)
    CV_SYSINFO_PROP(std::string, CompanyName, FScratchStr)
    // Hides TComponent::Owner by name, as the published property does; the
    // component's owner stays reachable as TComponent::Owner().
    CV_SYSINFO_PROP(std::string, Owner, FScratchStr)
    CV_SYSINFO_PROP(std::string, ComputerName, FScratchStr)
    CV_SYSINFO_PROP(std::string, ProcessorType, FScratchStr)
    CV_SYSINFO_PROP(int32_t, ProcessorCount, FScratchInt)
    CV_SYSINFO_PROP(std::string, WindowsVersion, FScratchStr)
    CV_SYSINFO_PROP(std::string, WindowsBuild, FScratchStr)
    CV_SYSINFO_PROP(std::string, WindowsVersionString, FScratchStr)
    CV_SYSINFO_PROP(TOperatingSys, System, FScratchOs)
    CV_SYSINFO_PROP(std::string, WindowsInstallDate, FScratchStr)
    CV_SYSINFO_PROP(std::string, ProgramFilesDir, FScratchStr)
    CV_SYSINFO_PROP(std::string, SystemDir, FScratchStr)
    CV_SYSINFO_PROP(std::string, WindowsDir, FScratchStr)
    CV_SYSINFO_PROP(std::string, CommonFilesDir, FScratchStr)
    CV_SYSINFO_PROP(std::string, TempFilesDir, FScratchStr)
#undef CV_SYSINFO_PROP

    // The toggle states of the lock keys; the setters switch them.
    bool NumLock() const;
    bool CapsLock() const;
    bool ScrollLock() const;
    void SetNumLock(bool Value);
    void SetCapsLock(bool Value);
    void SetScrollLock(bool Value);

    // The text of a processor class of GetSystemInfo ("Intel 486"...).
    static std::string ProcessorTypeText(uint32_t Type);

private:
    uint8_t FAbout = 0;
    int32_t FScratchInt = 0;
    bool FScratchBool = false;
    std::string FScratchStr;
    TOperatingSys FScratchOs = osWin95;
};

}  // namespace corvane
