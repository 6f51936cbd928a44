/*
 * Builds the Corvane-Database palette page and registers it. Pages keeps a function-local static
 * list, built on the first call and returned by reference afterwards; each entry pairs a component
 * name with its StaticClass accessor or nullptr. Register hands each page to RegisterPalettePage
 * in list order.
 */
#include "CorvaneDBComponents.h"

#include "CvDBLcd.h"
#include "CvDBLed.h"
#include "CvDBNavigator.h"
#include "cvdbimage.h"

namespace corvane::CorvaneDBComponents {

const std::vector<TCvPalettePage>& Pages() {
    static const std::vector<TCvPalettePage> pages = {
        {"Corvane-Database",
         {
             {"TCvDBButtonEdit", nullptr},
             {"TCvDBDateEdit", nullptr},
             {"TCvDBFramedListbox", nullptr},
             {"TCvDBImage", &TCvDBImage::StaticClass},
             {"TCvDBLed", &TCvDBLed::StaticClass},
             {"TCvDBNavigator", &TCvDBNavigator::StaticClass},
             {"TCvDBRichEdit", nullptr},
             {"TCvDBCheckBox95", nullptr},
             {"TCvDBLCD", &TCvDBLCD::StaticClass},
         }},
    };
    return pages;
}

void Register() {
    for (const TCvPalettePage& page : Pages()) RegisterPalettePage(page);
}

}  // namespace corvane::CorvaneDBComponents
