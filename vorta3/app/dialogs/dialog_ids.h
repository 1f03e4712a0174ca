// The numbers the dialogs are known by: the template each dialog is built
// from and the modal results. Control ids live with each dialog.
#pragma once

#include "vorta3/services/common/ui_port.h"

namespace vorta3 {

inline constexpr int kTemplateTiffSetting = 130;
inline constexpr int kTemplateWarning = 151;
inline constexpr int kTemplatePdfSetting = 157;
inline constexpr int kTemplateJpegSetting = 158;
inline constexpr int kTemplateSplitSetting = 145;
inline constexpr int kTemplateBatchSepPage = 177;
inline constexpr int kTemplateRotateSetting = 178;
inline constexpr int kTemplateNamingSchema = 183;
inline constexpr int kTemplateOcrSetting = 184;
inline constexpr int kTemplateFileExists = 193;
inline constexpr int kTemplateFolderCapacity = 163;
inline constexpr int kTemplateDataLogSetting = 306;
inline constexpr int kTemplateSelectScanner = 308;
inline constexpr int kTemplatePasswordInput = 311;
inline constexpr int kTemplateBarcodeSepSet = 312;
inline constexpr int kTemplateGotoPage = 142;
inline constexpr int kTemplateBrightness = 164;
inline constexpr int kTemplateSaveAsPanel = 166;
inline constexpr int kTemplateInsertFile = 167;
inline constexpr int kTemplateAddPage = 179;
inline constexpr int kTemplateReplaceFile = 191;
inline constexpr int kTemplateReplacePage = 192;
inline constexpr int kTemplateImageProperty = 195;
inline constexpr int kTemplateScanStatus = 196;
inline constexpr int kTemplateDataLogCorrect = 307;
inline constexpr int kTemplateScanSetting = 159;
inline constexpr int kTemplateScanSettingJobMail = 199;
inline constexpr int kTemplateFileNamePage = 160;
inline constexpr int kTemplateFileNamePageJob = 200;
inline constexpr int kTemplatePrinterPage = 176;
inline constexpr int kTemplatePdfSecurity = 186;
inline constexpr int kTemplateScanBatchPanel = 162;
inline constexpr int kTemplateMultiStream = 143;
inline constexpr int kTemplateStreamImagePage = 140;
inline constexpr int kTemplateStreamFilePage = 175;
inline constexpr int kTemplateOcrArea = 185;
inline constexpr int kTemplateJobTool = 181;
inline constexpr int kTemplateJobEdit = 182;
inline constexpr int kTemplateScanBatchPanelJob = 198;

// Texts every dialog shares: the face of the dialog font and the two buttons.
inline constexpr int kTextDialogFontFace = 326;
inline constexpr int kDialogFontPoints = 9;
inline constexpr int kTextOk = 83;
inline constexpr int kTextCancel = 82;

// What a dialog ends with when it could not be built.
inline constexpr int kDialogNoTemplate = -1;

}  // namespace vorta3
