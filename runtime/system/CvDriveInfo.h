// CvDriveInfo.h - TCvDriveInfo, the facts of one drive of the drive table.
//
//     auto* drive = new TCvDriveInfo(Form);     // drive "C", the root folder
//     drive->SetDrive("d");                     // as configured (CORVANE_DRIVES)
//     Label1->SetCaption(drive->FreeSpace());   // "12,345,678,848 Bytes"
//     Label2->SetCaption(drive->DriveType());   // "Harddisk"
//
// Drive letters map onto folders through the platform's drive table (C: is
// "/" unless configured).  Setting Drive reads everything at once; the
// outputs are published with setters that discard the value.  Sizes are
// 64-bit (no wrap above 4 GB).
#pragma once

#include <cstdint>
#include <string>

#include "Classes.h"
#include "Sets.h"

namespace corvane {

VCL_ENUM(TCvFlags, CASE_IS_PRESERVED, CASE_SENSITIVE, UNICODE_STORED_ON_DISK, PERSISTENT_ACLS, FILE_COMPRESSION,
         VOL_IS_COMPRESSED)
using TCvFlagset = vcl::Set<TCvFlags>;

class TCvDriveInfo : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCvDriveInfo)
public:
    explicit TCvDriveInfo(vcl::TComponent* AOwner);

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    // A drive letter; any case, upper-cased; a longer text selects "C".
    const std::string& Drive() const { return FDrive; }
    void SetDrive(const std::string& Value);

    // The outputs' write access: discards the value.
    void SetS(const std::string&) {}
    void SetB(bool) {}
#define CV_DRIVE_TEXT(Name, Field) \
    const std::string& Name() const { return Field; } \
    void Set##Name(const std::string& Value) { SetS(Value); }
    CV_DRIVE_TEXT(VolumeName, FVolumeName)
    CV_DRIVE_TEXT(FileSystem, FFileSystem)
    CV_DRIVE_TEXT(Serialnumber, FSerialnumber)
    CV_DRIVE_TEXT(FilenameMaxSize, FFilenameMaxSize)
    CV_DRIVE_TEXT(ClustersTotal, FClustersTotal)
    CV_DRIVE_TEXT(ClustersFree, FClustersFree)
    CV_DRIVE_TEXT(SetorsPerCluster, FSetorsPerCluster)
    CV_DRIVE_TEXT(BytesPerSector, FBytesPerSector)
    CV_DRIVE_TEXT(TotalSpace, FTotalSpace)
    CV_DRIVE_TEXT(FreeSpace, FFreeSpace)
    CV_DRIVE_TEXT(DriveType, FDriveType)
#undef CV_DRIVE_TEXT
    bool DiskInDrive() const { return FDiskInDrive; }
    void SetDiskInDrive(bool Value) { SetB(Value); }
    TCvFlagset DriveFlags() const { return FDriveFlags; }
    void SetDriveFlags(TCvFlagset) {}

    // Empties every output.
    void ClearAll();
    // Reads the drive's facts again.
    void UpdateData();

private:
    uint8_t FAbout = 0;
    std::string FDrive;
    std::string FVolumeName, FFileSystem, FSerialnumber, FFilenameMaxSize, FClustersTotal, FClustersFree;
    std::string FSetorsPerCluster, FBytesPerSector, FTotalSpace, FFreeSpace, FDriveType;
    bool FDiskInDrive = false;
    TCvFlagset FDriveFlags;
};

}  // namespace corvane
