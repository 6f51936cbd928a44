/*
 * Registers everything the designer needs: first the four component groups, through their own
 * Register functions, then three property editors, so that the Boolean DesignShow row of dialog
 * components and of TCvExecuteApp, and the string BackgroundImage row of TCvCGIConnect, are edited
 * by the given editor classes.
 */
#include "CorvaneReg.h"

#include "CorvaneDBComponents.h"
#include "CorvaneDialogs.h"
#include "CorvaneNVComponents.h"
#include "CorvaneVComponents.h"
#include "CvCGIConnect.h"
#include "CvDialogs.h"
#include "CvExecuteApp.h"
#include "DesignEditors.h"

namespace corvane::CorvaneReg {

void Register() {
    CorvaneVComponents::Register();
    CorvaneNVComponents::Register();
    CorvaneDBComponents::Register();
    CorvaneDialogs::Register();
    // The inspector row of every dialog component runs its dialog.
    vcl::RegisterPropertyEditor<TCvDialogShowProperty>(vcl::TPropertyType::Boolean(),
                                                       &TCvDialogComponent::StaticClass(), "DesignShow");
    vcl::RegisterPropertyEditor<TCvAppShowProperty>(vcl::TPropertyType::Boolean(), &TCvExecuteApp::StaticClass(),
                                                    "DesignShow");
    vcl::RegisterPropertyEditor<TCGIFilenameProperty>(vcl::TPropertyType::Of<std::string>(),
                                                      &TCvCGIConnect::StaticClass(), "BackgroundImage");
}

}  // namespace corvane::CorvaneReg
