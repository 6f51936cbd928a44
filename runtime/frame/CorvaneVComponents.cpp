/*
 * Describes the two visual component palette pages, Corvane-Vis1 and Corvane-Vis2, and registers
 * them, together with one optional class that has no palette icon. Pages keeps the list in a
 * function-local static that is built on the first call and shared afterwards; each entry names a
 * component and gives its StaticClass accessor or nullptr. Register first handles WizardPageClass,
 * then registers the pages in list order.
 */
#include "CorvaneVComponents.h"

#include "CvBitmapLCD.h"
#include "CvBitmapLCD2.h"
#include "CvButton95.h"
#include "CvButtonEdit.h"
#include "CvBwccControls.h"
#include "CvCalendar.h"
#include "CvCheckRadio95.h"
#include "CvExtButtonEdit.h"
#include "CvLcd.h"
#include "CvLed.h"
#include "CvLinkLabel.h"
#include "CvOfficeButton.h"
#include "CvOfficeLabel.h"
#include "CvRepeatedButton.h"
#include "CvTextScroller.h"
#include "DesignIntf.h"

namespace corvane::CorvaneVComponents {

const std::vector<TCvPalettePage>& Pages() {
    // Entries keep the order written, and each non-null accessor needs its class's header among
    // the includes above.
    static const std::vector<TCvPalettePage> pages = {
        {"Corvane-Vis1",
         {
             {"TCvAnimation", nullptr},
             {"TCvAnimation95", nullptr},
             {"TCvBitmapLCD", &TCvBitmapLCD::StaticClass},
             {"TCvBitmapLCD2", &TCvBitmapLCD2::StaticClass},
             {"TCvButton95", &TCvButton95::StaticClass},
             {"TCvButtonEdit", &TCvButtonEdit::StaticClass},
             {"TCvBwccCheckbox", &TCvBwccCheckbox::StaticClass},
             {"TCvBwccRadioButton", &TCvBwccRadioButton::StaticClass},
             {"TCvCalendar", &TCvCalendar::StaticClass},
             {"TCvCheckListBox", nullptr},
             {"TCvCheckBox95", &TCvCheckBox95::StaticClass},
             {"TCvRadioButton95", &TCvRadioButton95::StaticClass},
             {"TCvColorButton", nullptr},
             {"TCvColorComboBox", nullptr},
             {"TCvDateEdit", nullptr},
             {"TCvDirTreeView", nullptr},
             {"TCvExtButtonEdit", &TCvExtButtonEdit::StaticClass},
             {"TCvFontComboBox", nullptr},
             {"TCvExtFontComboBox", nullptr},
             {"TCvFileListView", nullptr},
             {"TCvFramedListbox", nullptr},
         }},
        {"Corvane-Vis2",
         {
             {"TCvHotSpot", nullptr},
             {"TCvIconComboBox", nullptr},
             {"TCvIconListBox", nullptr},
             {"TCvLCD", &TCvLCD::StaticClass},
             {"TCvMultiLineLCD", &TCvMultiLineLCD::StaticClass},
             {"TCvOfficeButton", &TCvOfficeButton::StaticClass},
             {"TCvOfficeLabel", &TCvOfficeLabel::StaticClass},
             {"TCvPolyHotSpot", nullptr},
             {"TCvRepeatedSpeedButton", &TCvRepeatedSpeedButton::StaticClass},
             {"TCvRepeatedButton", &TCvRepeatedButton::StaticClass},
             {"TCvRepeatedBitBtn", &TCvRepeatedBitBtn::StaticClass},
             {"TCvRichedit", nullptr},
             {"TCvRichLabel", nullptr},
             {"TCvRuler", nullptr},
             {"TCvSplitter", nullptr},
             {"TCvTextScroller", &TCvTextScroller::StaticClass},
             {"TCvWizard", nullptr},
             {"TCvLinkLabel", &TCvLinkLabel::StaticClass},
             {"TCvLed", &TCvLed::StaticClass},
             {"TCvBlinkingLed", &TCvBlinkingLed::StaticClass},
         }},
    };
    return pages;
}

// The wizard's page class, registered without an icon (its component
// editor creates pages); empty until the wizard is part of the build.
static const vcl::TMetaClass& (*const WizardPageClass)() = nullptr;

// WizardPageClass is a constant null function pointer, so as declared the RegisterNoIcon call is
// skipped; when it is set, its accessor is called and the class's address goes in a one-element
// list before any palette page is registered.
void Register() {
    if (WizardPageClass) vcl::RegisterNoIcon({&WizardPageClass()});
    for (const TCvPalettePage& page : Pages()) RegisterPalettePage(page);
}

}  // namespace corvane::CorvaneVComponents
