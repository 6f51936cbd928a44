// CvStringlistComponent.h - TCvStringListComponent, a string list to put on
// a form and fill in the designer.
//
//     auto* list = new TCvStringListComponent(Form);
//     list->SetSorted(true);
//     list->Items()->Add("pear");
//     list->Items()->Add("apple");     // Items: apple, pear
#pragma once

#include <cstdint>
#include <memory>

#include "Classes.h"
#include "Lists.h"

namespace corvane {

class TCvStringListComponent : public vcl::TComponent {
    VCL_DECLARE_CLASS(TCvStringListComponent)
public:
    explicit TCvStringListComponent(vcl::TComponent* AOwner);
    ~TCvStringListComponent() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    bool Sorted() const { return FItems->Sorted(); }
    void SetSorted(bool Value) { FItems->SetSorted(Value); }
    vcl::TDuplicates Duplicates() const { return FItems->Duplicates(); }
    void SetDuplicates(vcl::TDuplicates Value) { FItems->SetDuplicates(Value); }
    vcl::TStringList* Items() const { return FItems.get(); }
    // Copies the lines of Value.
    void SetItems(const vcl::TStrings* Value);

private:
    uint8_t FAbout = 0;
    std::unique_ptr<vcl::TStringList> FItems;
};

}  // namespace corvane
