/*
 * Describes the two non-visual component palette pages, Corvane-NoVis1 and Corvane-NoVis2, and
 * registers them. Pages builds the list once in a function-local static, which C++ initialises on
 * the first call, and every later call returns that same list. Each entry names a component and
 * gives either the address of its StaticClass or nullptr; the includes above supply the classes
 * whose accessors are taken. Register hands the pages to RegisterPalettePage in the order listed.
 */
#include "CorvaneNVComponents.h"

#include "CvFastTimer.h"
#include "CvAdvTrigger.h"
#include "CvBackgroundFill.h"
#include "CvFormCaptionExtender.h"
#include "CvFormExtender.h"
#include "CvMouseClip.h"
#include "CvMousePosition.h"
#include "CvPlacement.h"
#include "CvCGIConnect.h"
#include "CvMathParser.h"
#include "CvSimpleTrigger.h"
#include "CvTrigger.h"
#include "CvThreadedTimer.h"
#include "CvFileCRC.h"
#include "CvSystemInfo.h"
#include "CvDriveInfo.h"
#include "CvFileInfo.h"
#include "CvFileVersionInfo.h"
#include "CvExecuteApp.h"
#include "CvExitWindows.h"
#include "CvSharedMem.h"
#include "CvStringlistComponent.h"
#include "CvWatchDir.h"
#include "CvShellFileOperation.h"

namespace corvane::CorvaneNVComponents {

const std::vector<TCvPalettePage>& Pages() {
    // Pages and entries keep the order written, because Register walks the vector front to back; a
    // new entry with a non-null accessor also needs its class's header among the includes.
    static const std::vector<TCvPalettePage> pages = {
        {"Corvane-NoVis1",
         {
             {"TCvApplication", nullptr},
             {"TCvLockApp", nullptr},
             {"TCvTaskbar", nullptr},
             {"TCvFastTimer", &TCvFastTimer::StaticClass},
             {"TCvCGIConnect", &TCvCGIConnect::StaticClass},
             {"TCvDragDrop", nullptr},
             {"TCvSystemInfo", &TCvSystemInfo::StaticClass},
             {"TCvDriveInfo", &TCvDriveInfo::StaticClass},
             {"TCvFileInfo", &TCvFileInfo::StaticClass},
             {"TCvFileVersionInfo", &TCvFileVersionInfo::StaticClass},
             {"TCvShellFileOperation", &TCvShellFileOperation::StaticClass},
             {"TCvWatchDir", &TCvWatchDir::StaticClass},
             {"TCvJoystick", nullptr},
             {"TCvMathParser", &TCvMathParser::StaticClass},
         }},
        {"Corvane-NoVis2",
         {
             {"TCvSimpleTrigger", &TCvSimpleTrigger::StaticClass},
             {"TCvTrigger", &TCvTrigger::StaticClass},
             {"TCvAdvancedTrigger", &TCvAdvancedTrigger::StaticClass},
             {"TCvHotkey", nullptr},
             {"TCvSingleInstance", nullptr},
             {"TCvStringListComponent", &TCvStringListComponent::StaticClass},
             {"TCvMouseClip", &TCvMouseClip::StaticClass},
             {"TCvMousePosition", &TCvMousePosition::StaticClass},
             {"TCvAudioVolume", nullptr},
             {"TCvMenu", nullptr},
             {"TCvPopupMenu", nullptr},
             {"TCvMenuItem", nullptr},
             {"TCvAdvMenuItem", nullptr},
             {"TCvOwnerDrawMenuItem", nullptr},
             {"TCvExitWindows", &TCvExitWindows::StaticClass},
             {"TCvWavePlayer", nullptr},
             {"TCvSharedMem", &TCvSharedMem::StaticClass},
             {"TCvExecuteApp", &TCvExecuteApp::StaticClass},
             {"TCvThreadedTimer", &TCvThreadedTimer::StaticClass},
             {"TCvFormExtender", &TCvFormExtender::StaticClass},
             {"TCvFormCaptionExtender", &TCvFormCaptionExtender::StaticClass},
             {"TCvBackgroundFill", &TCvBackgroundFill::StaticClass},
             {"TCvPlacement", &TCvPlacement::StaticClass},
             {"TCvFileCRC", &TCvFileCRC::StaticClass},
         }},
    };
    return pages;
}

// Calling Register twice passes the same pages to RegisterPalettePage again, and nothing here
// guards against that.
void Register() {
    for (const TCvPalettePage& page : Pages()) RegisterPalettePage(page);
}

}  // namespace corvane::CorvaneNVComponents
