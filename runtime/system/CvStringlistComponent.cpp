/*
 * Wraps an owned string list as a form component. Sorted and Duplicates pass straight through to
 * that list, and SetItems copies another list's lines, or empties the list when given null.
 */
#include "CvStringlistComponent.h"

namespace corvane {

using namespace vcl;

VCL_PUBLISHED(TCvStringListComponent, vcl::TComponent) {
    using T = TCvStringListComponent;
    B.Property("About", &T::About, &T::SetAbout);
    B.Property("Sorted", &T::Sorted, &T::SetSorted);
    B.Property("Duplicates", &T::Duplicates, &T::SetDuplicates);
    B.Property("Items", &T::Items, &T::SetItems);
}

TCvStringListComponent::TCvStringListComponent(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TStringList>()) {}

TCvStringListComponent::~TCvStringListComponent() = default;

void TCvStringListComponent::SetItems(const TStrings* Value) {
    if (Value)
        FItems->Assign(*Value);
    else
        FItems->Clear();
}

}  // namespace corvane
