// The batch-separation page on screen: a child page over CBatchSepPage.
#pragma once

#include "vorta3/app/dialogs/batch_sep_page.h"
#include "vorta3/app/dialogs/dialog_frame.h"

namespace vorta3 {

class CBatchSepPageView final : public CVortaDialog {
 public:
  explicit CBatchSepPageView(CBatchSepPage& model);
  // The page mode, then the page inside `parent`.
  bool CreateWithMode(QWidget* parent, int mode);
  // The model's lists changed (a new detection value or separation rule).
  void ShowLists();

 private:
  void OnInitDialog() override;
  void ShowBatchList();
  CBatchSepPage& model_;
};

}  // namespace vorta3
