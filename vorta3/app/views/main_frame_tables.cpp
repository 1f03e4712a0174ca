/*
 * Holds the main window's menus, tips, prompts and shortcuts as constant data and hands them out
 * as read-only spans. The command number ties the tables together: 57601 is a File item with text
 * 2, has tip 364 and prompt 133, and answers Ctrl+O in table 128. The arrays live for the whole
 * run, so a returned span stays valid.
 */
#include "vorta3/app/views/main_frame_tables.h"

namespace vorta3 {
namespace {

// The count of 3 covers 32786 to 32788, and 57606 is back in File itself; an item added to the
// submenu needs the count raised too.
constexpr MenuItem kFile[] = {
    {57601, 2}, {32782, 3}, {32843, 358}, {32844, 685}, {0, 0}, {57607, 4},
    {-1, 5, 3}, {32786, 6}, {32787, 7}, {32788, 27},
    {57606, 8}, {0, 0}, {57665, 14}};
constexpr MenuItem kScan[] = {
    {32798, 13}, {0, 0}, {32780, 9}, {0, 0}, {32789, 10}, {32790, 11}, {32791, 12}, {32792, 360},
    {32832, 500}, {32811, 503}, {0, 0}, {32847, 817}, {0, 0}, {32793, 46}};
// The PDF security items (32831, 32839) and their separator show only while
// the PDF layer can secure files.
constexpr MenuItem kEdit[] = {
    {32820, 511}, {32821, 512}, {0, 0}, {32814, 513}, {0, 0}, {57634, 514}, {32818, 747},
    {-1, 519, 2}, {32815, 517}, {32816, 518}, {0, 0},
    {32831, 516, 0, nullptr, true}, {32839, 711, 0, nullptr, true}, {0, 0, 0, nullptr, true},
    {32829, 520}, {0, 0}, {32842, 648}};
constexpr MenuItem kView[] = {
    {59392, 16}, {59393, 17}, {32776, 18}, {32777, 19}, {32775, 20}, {32774, 21}, {32808, 479},
    {-1, 28, 4}, {32778, 522}, {32822, 523}, {32823, 524}, {32824, 525},
    {-1, 29, 4}, {32779, 522}, {32825, 523}, {32826, 524}, {32827, 525},
    {-1, 71, 3}, {32795, 0, 0, "&1"}, {32796, 0, 0, "&2"}, {32797, 0, 0, "&4"},
    {32799, 328}, {32845, 501}};
constexpr MenuItem kPage[] = {
    {32771, 23}, {32772, 24}, {32804, 363}, {32803, 362}, {32773, 115}, {0, 0}, {32828, 526}, {0, 0},
    {-1, 528, 2}, {32802, 529}, {32819, 530}, {-1, 527, 2}, {32837, 529}, {32838, 530}};
constexpr MenuItem kSettings[] = {
    {32783, 73}, {32784, 74}, {0, 0}, {32785, 821}, {0, 0}, {32806, 416}, {32807, 785}, {32817, 531},
    {32830, 533}};
constexpr MenuItem kHelp[] = {{57664, 26}, {32801, 394}, {32840, 343}};

constexpr MenuPopup kMenu[] = {{1, kFile}, {594, kScan}, {521, kEdit}, {15, kView},
                               {22, kPage}, {72, kSettings}, {25, kHelp}};

// 32778 and 32779 take the titles of their submenus, 28 and 29, because their shared item text 522
// would give both the same tip.
constexpr CommandText kTips[] = {
    {32771, 23}, {32772, 24}, {32774, 21}, {32775, 20}, {32776, 18}, {32777, 19}, {32778, 28},
    {32779, 29}, {32780, 366}, {32782, 365}, {32789, 367}, {32790, 368}, {32792, 729}, {32801, 25},
    {32808, 591}, {32811, 504}, {57601, 364}, {57607, 389}};

constexpr CommandText kPrompts[] = {
    {510, 507}, {32771, 142}, {32772, 143}, {32774, 136}, {32775, 137}, {32776, 138}, {32777, 139},
    {32778, 140}, {32779, 141}, {32780, 144}, {32782, 134}, {32789, 369}, {32790, 145}, {32792, 496},
    {32801, 593}, {32808, 592}, {32811, 506}, {32847, 818}, {57601, 133}, {57607, 135}};

constexpr Accelerator kTable128[] = {{"+", 32776},      {"-", 32777},   {"Ctrl+C", 57634}, {"Ctrl+O", 57601},
                                     {"Ctrl+P", 57607}, {"F11", 32772}, {"F12", 32771}};
// Some keys change meaning between the tables: Ctrl+O is 32777 here and 57601 in table 128. Keep
// each key once per table, since Qt runs neither of two enabled shortcuts on one key.
constexpr Accelerator kTable129[] = {
    {"+", 32776},      {"-", 32777},       {"Ctrl+B", 32814}, {"Alt+B", 6404},     {"Alt+C", 6405},
    {"Ctrl+F", 32775}, {"Ctrl+I", 32776},  {"Ctrl+L", 32778}, {"Shift+L", 32822},  {"Ctrl+N", 32771},
    {"Ctrl+O", 32777}, {"Ctrl+P", 32772},  {"Ctrl+R", 32779}, {"Shift+R", 32825},  {"Ctrl+T", 32799},
    {"Backspace", 32772}, {"Down", 6401},  {"Esc", 32834},    {"Left", 6402},      {"Return", 32771},
    {"Right", 6403},   {"Up", 6400},       {"Ctrl+W", 32774}};

}  // namespace

std::span<const MenuPopup> MainMenu() { return kMenu; }
std::span<const CommandText> ToolTips() { return kTips; }
std::span<const CommandText> StatusPrompts() { return kPrompts; }
// A number other than 129 gets table 128, with no error for an unknown one.
std::span<const Accelerator> AcceleratorTable(int table) {
  // Both branches name the span type because bare arrays would decay to pointers and lose their
  // lengths, 23 and 7.
  return table == 129 ? std::span<const Accelerator>(kTable129) : std::span<const Accelerator>(kTable128);
}

}  // namespace vorta3
