/*
 * Reads one drive's facts into text outputs through the system's drive, volume and free-space
 * calls. Setting Drive clears everything and rebuilds it in UpdateData, so the getters only return
 * what the last call stored. UpdateData first settles the drive type and whether a medium is
 * present, and stops there when there is none. It then reads the volume, the cluster counts and
 * the 64-bit sizes, and each step fills its own fields.
 */
#include "CvDriveInfo.h"

#include <dirent.h>

#include "FileApi.h"
#include "SysUtils.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvDriveInfo, vcl::TComponent) {
    using T = TCvDriveInfo;
    B.Property("About", &T::About, &T::SetAbout);
    B.Property("VolumeName", &T::VolumeName, &T::SetVolumeName);
    B.Property("FileSystem", &T::FileSystem, &T::SetFileSystem);
    B.Property("Serialnumber", &T::Serialnumber, &T::SetSerialnumber);
    B.Property("FilenameMaxSize", &T::FilenameMaxSize, &T::SetFilenameMaxSize);
    B.Property("ClustersTotal", &T::ClustersTotal, &T::SetClustersTotal);
    B.Property("ClustersFree", &T::ClustersFree, &T::SetClustersFree);
    B.Property("SetorsPerCluster", &T::SetorsPerCluster, &T::SetSetorsPerCluster);
    B.Property("BytesPerSector", &T::BytesPerSector, &T::SetBytesPerSector);
    B.Property("TotalSpace", &T::TotalSpace, &T::SetTotalSpace);
    B.Property("FreeSpace", &T::FreeSpace, &T::SetFreeSpace);
    B.Property("DiskInDrive", &T::DiskInDrive, &T::SetDiskInDrive);
    B.Property("DriveType", &T::DriveType, &T::SetDriveType);
    B.Property("Drive", &T::Drive, &T::SetDrive);
    B.Property("DriveFlags", &T::DriveFlags, &T::SetDriveFlags);
}

// Reads drive C at once, so the outputs are filled before any property is set.
TCvDriveInfo::TCvDriveInfo(TComponent* AOwner) : TComponent(AOwner) { SetDrive("C"); }

void TCvDriveInfo::SetDrive(const std::string& Value) {
    // A single letter is upper-cased, so "d" becomes "D" and the root is "D:\". Longer text such
    // as "D:" falls back to "C". An empty value stays empty, giving the root ":\".
    FDrive = Value.size() > 1 ? std::string("C") : UpperCase(Value);
    UpdateData();
}

void TCvDriveInfo::ClearAll() {
    for (std::string* s : {&FVolumeName, &FFileSystem, &FSerialnumber, &FFilenameMaxSize, &FClustersTotal,
                           &FClustersFree, &FSetorsPerCluster, &FBytesPerSector, &FTotalSpace, &FFreeSpace,
                           &FDriveType})
        s->clear();
    FDiskInDrive = false;
    FDriveFlags = TCvFlagset();
}

void TCvDriveInfo::UpdateData() {
    ClearAll();
    const std::string root = FDrive + ":\\";
    // Assumed present until the type check below says otherwise.
    FDiskInDrive = true;
    switch (GetDriveType(root.c_str())) {
        case DRIVE_REMOVABLE: {
            FDriveType = "Removable Drive";
            // An empty reader or a mount point without its medium.
            DIR* d = opendir(NativePath(root).c_str());
            // Opening the root folder is the only test for a medium in a removable drive; if it
            // fails, the volume reads are skipped.
            if (d)
                closedir(d);
            else
                FDiskInDrive = false;
            break;
        }
        case DRIVE_FIXED: FDriveType = "Harddisk"; break;
        case DRIVE_REMOTE: FDriveType = "Net-Drive"; break;
        case DRIVE_CDROM: FDriveType = "CD-Rom"; break;
        case DRIVE_RAMDISK: FDriveType = "RAM-Drive"; break;
        default:
            FDriveType = "NoDrive";
            FDiskInDrive = false;
    }
    // No medium means only DriveType is filled; every other output stays as ClearAll left it.
    if (!FDiskInDrive) return;

    char volume[256] = {}, fileSystem[256] = {};
    DWORD serial = 0, maxComponent = 0, flags = 0;
    // On failure everything but the type is cleared again, which also sets DiskInDrive back to
    // false.
    if (!GetVolumeInformation(root.c_str(), volume, 255, &serial, &maxComponent, &flags, fileSystem, 255)) {
        const std::string type = FDriveType;
        ClearAll();
        FDriveType = type;
        return;
    }
    const std::pair<DWORD, TCvFlags> map[] = {{FS_CASE_IS_PRESERVED, CASE_IS_PRESERVED},
                                              {FS_CASE_SENSITIVE, CASE_SENSITIVE},
                                              {FS_UNICODE_STORED_ON_DISK, UNICODE_STORED_ON_DISK},
                                              {FS_PERSISTENT_ACLS, PERSISTENT_ACLS},
                                              {FS_FILE_COMPRESSION, FILE_COMPRESSION},
                                              {FS_VOL_IS_COMPRESSED, VOL_IS_COMPRESSED}};
    // Each system flag bit that is set adds its matching member; bits missing from the map are
    // dropped.
    for (const auto& [bit, member] : map)
        if (flags & bit) FDriveFlags.Include(member);
    FVolumeName = volume;
    FFileSystem = fileSystem;
    // The serial is printed as a signed 32-bit value, so 0x80000000 shows as "-2147483648".
    FSerialnumber = IntToStr(static_cast<int32_t>(serial));
    FFilenameMaxSize = UIntToStr(maxComponent) + " Bytes";

    DWORD sectors = 0, bytes = 0, freeClusters = 0, totalClusters = 0;
    // If this call fails, the four cluster fields stay empty, while the sizes below are still
    // tried.
    if (GetDiskFreeSpace(root.c_str(), &sectors, &bytes, &freeClusters, &totalClusters)) {
        FClustersTotal = UIntToStr(totalClusters);
        FClustersFree = UIntToStr(freeClusters);
        FSetorsPerCluster = UIntToStr(sectors);
        FBytesPerSector = UIntToStr(bytes) + " Bytes";
    }
    // The sizes in 64 bits (the cluster counts above stop at 32).
    uint64_t freeBytes = 0, totalBytes = 0;
    // Grouped with thousands separators, so 12345678848 becomes "12,345,678,848 Bytes".
    if (GetDiskFreeSpaceEx(root.c_str(), &freeBytes, &totalBytes, nullptr)) {
        FTotalSpace = FormatFloat("#,##0", static_cast<Extended>(totalBytes)) + " Bytes";
        FFreeSpace = FormatFloat("#,##0", static_cast<Extended>(freeBytes)) + " Bytes";
    }
}

}  // namespace corvane
