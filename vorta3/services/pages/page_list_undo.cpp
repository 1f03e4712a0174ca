/*
 * Keeps one step of undo and one of redo as whole copies of the page list. Saving for undo raises
 * the pending flag, and the first redo save lowers it, so a repeated undo leaves the redo copy
 * alone.
 */
#include "vorta3/services/pages/page_list_undo.h"

namespace vorta3 {

CPageManager g_PageManager;
std::array<CPageManager, 1> g_PageManagerUndo;
CPageManager g_PageManagerRedo;
int g_nPageManagerUndo = 0;
std::uint8_t g_bPageManagerUndoPending = 0;

int SavePageListForUndo(const CPageManager& list) {
  // The count and flag change only once the copy has succeeded.
  if (const int rc = g_PageManagerUndo[0].CopyFrom(list); rc != 0) return rc;
  g_nPageManagerUndo = 1;
  g_bPageManagerUndoPending = 1;
  return 0;
}

int PreparePageListUndo(const CPageManager& list) {
  if (g_PageManagerRedo.GetCount() > 0) g_PageManagerRedo.RemoveAll();
  return SavePageListForUndo(list);
}

int SavePageListForRedo(const CPageManager& list) {
  if (g_bPageManagerUndoPending == 1) {
    g_bPageManagerUndoPending = 0;
    return g_PageManagerRedo.CopyFrom(list);
  }
  return 0;
}

}  // namespace vorta3
