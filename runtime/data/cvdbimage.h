// cvdbimage.h - a picture stored in a blob field of a data set.
//
//     auto* photo = new TCvDBImage(Form);
//     photo->SetParent(Form);
//     photo->SetDataSource(Source);
//     photo->SetDataField("PHOTO");
//     photo->SetCenter(true);                  // or SetStretch(true)
//
// The picture of the current record is loaded when the record changes (or
// on Enter / a double click when AutoDisplay is off, which shows "(label)"
// until then), drawn stretched, centred or at the top-left.  Cut, copy and
// paste go through the clipboard (Ctrl+X/C/V, Shift+Delete, Ctrl+Insert,
// Shift+Insert); Escape brings back the stored picture.  On posting, the
// picture is written into the field in its own format (a bitmap as a BMP
// file); an empty picture clears the field.  With AutoSize the control
// takes the picture's size, or StandardWidth x StandardHeight for a missing
// picture (and, with SizeIfPictureToSmall, for a small one).
//
// A blob that holds no readable picture shows an empty picture; the first
// time that happens the user is told once with a message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Controls.h"
#include "DB.h"

namespace corvane {

class TCvDBImage : public vcl::TCustomControl {
    VCL_DECLARE_CLASS(TCvDBImage)
public:
    explicit TCvDBImage(vcl::TComponent* AOwner);
    ~TCvDBImage() override;

    uint8_t About() const { return FAbout; }
    void SetAbout(uint8_t Value) { FAbout = Value; }
    bool AutoDisplay() const { return FAutoDisplay; }
    void SetAutoDisplay(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    vcl::TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(vcl::TBorderStyle Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    int32_t StandardWidth() const { return FStandardWidth; }
    int32_t StandardHeight() const { return FStandardHeight; }
    // Index 1: StandardWidth, 2: StandardHeight.
    void SetOld(int Index, int32_t Value);
    void SetStandardWidth(int32_t Value) { SetOld(1, Value); }
    void SetStandardHeight(int32_t Value) { SetOld(2, Value); }
    bool SizeIfPictureToSmall() const { return FSizeIfSmall; }
    void SetUse(bool Value);
    void SetSizeIfPictureToSmall(bool Value) { SetUse(Value); }
    std::string DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const std::string& Value) { FDataLink->SetFieldName(Value); }
    vcl::TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(vcl::TDataSource* Value);
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }

    vcl::TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(const vcl::TPicture* Value);
    vcl::TField* Field() const { return FDataLink->Field(); }
    vcl::TFieldDataLink* DataLink() const { return FDataLink.get(); }
    // True once the current record's picture is shown (or edited).
    bool PictureLoaded() const { return FPictureLoaded; }

    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void LoadPicture();
    // Loads a picture file into the field (bmp, png, ico): EDatabaseError
    // when the field is no blob field, nothing when the link cannot edit.
    void LoadFromFile(const std::string& FileName);

    void WndProc(vcl::TMessage& Message) override;

protected:
    void Paint() override;
    void CreateParams(vcl::TCreateParams& Params) override;
    void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
    void KeyDown(uint16_t& Key, vcl::TShiftState Shift) override;
    void KeyPress(char32_t& Key) override;
    void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int32_t X, int32_t Y) override;
    void DblClick() override;
    void DoEnter() override;
    void DoExit() override;

private:
    void PictureChanged(vcl::TObject* Sender);
    void DataChange(vcl::TObject* Sender);
    void UpdateData(vcl::TObject* Sender);
    void AdjustToPicture();
    bool IsBlobLinked() const;

    uint8_t FAbout = 0;
    std::unique_ptr<vcl::TFieldDataLink> FDataLink;
    std::unique_ptr<vcl::TPicture> FPicture;
    bool FAutoDisplay = true;
    bool FAutoSize = false;
    vcl::TBorderStyle FBorderStyle = vcl::bsSingle;
    bool FCenter = true;
    bool FStretch = false;
    int32_t FStandardWidth = 105;
    int32_t FStandardHeight = 105;
    bool FSizeIfSmall = false;
    bool FPictureLoaded = false;
    bool FLoading = false;       // the picture changes from the field, not from the user
    bool FReportedBadPicture = false;
};

}  // namespace corvane
