// The program-wide page lists: the current one, the copy taken before the
// last page edit (undo) and the copy taken before the last undo (redo).
#pragma once

#include <array>
#include <cstdint>

#include "vorta3/services/pages/page_manager.h"

namespace vorta3 {

extern CPageManager g_PageManager;
extern std::array<CPageManager, 1> g_PageManagerUndo;
extern CPageManager g_PageManagerRedo;
extern int g_nPageManagerUndo;
extern std::uint8_t g_bPageManagerUndoPending;

// The undo slot becomes a copy of the list; 0, or -8002.
int SavePageListForUndo(const CPageManager& list);
// Called before every page edit: drops the redo copy, then saves for undo.
int PreparePageListUndo(const CPageManager& list);
// Called by the undo command before it restores: keeps the list for redo
// once per edit.
int SavePageListForRedo(const CPageManager& list);

}  // namespace vorta3
