// The scanner catalogue and the shared scanner settings file.
//
// The catalogue lists every scanner the kit can drive -- SANE devices and the
// virtual scanner -- as pairs of (scanner name, driver name). A driver is
// requested by its name from the catalogue only: a name that the catalogue
// does not hold is refused, so no command line, message or edited profile can
// make the program load anything else.
//
// SETSCAN.INI lives in the user's data folder; the program uses one key of
// it: "Model" in the section named after a driver, the scanner chosen for it.
#pragma once

#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "vorta3/services/scanner/scanner_limits.h"

namespace vorta3 {

class CSetScanIni {
 public:
  CSetScanIni();
  explicit CSetScanIni(std::filesystem::path file) : m_path(std::move(file)) {}
  virtual ~CSetScanIni() = default;

  // The value, or the default; returns the number of characters copied.
  int GetString(const char* section, const char* key, const char* default_value, char* buffer,
                int size) const;
  std::string GetString(const std::string& section, const std::string& key) const;
  bool SetString(const char* section, const char* key, const char* value) const;
  const std::filesystem::path& GetPath() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

CSetScanIni& GetSetScanIni();

// One scanner of the catalogue.
struct PxnEntry {
  std::string scanner;  // the name the user sees
  std::string driver;   // the kit driver name that loads it
};

// The scanner name a driver's name string gives: "@a@name@b" names "name",
// "@a@name" names "name", "@name" names "name", anything else is the name.
std::string ReduceDriverNameString(std::string_view text);

class CPxnScanner {
 public:
  using Enumerator = std::function<std::vector<PxnEntry>()>;

  CPxnScanner();
  virtual ~CPxnScanner() = default;

  const char* GetReqScanner() const { return m_szReqScanner.c_str(); }
  const char* GetReqPxn() const { return m_szReqPxn.c_str(); }
  // The section of the driver's tags in the tag file.
  const char* GetReqPxnWOExt() const { return m_szReqPxnStem.c_str(); }
  const char* GetLoadedScanner() const { return m_szLoadedScanner.c_str(); }
  const char* GetLoadedPxn() const { return m_szLoadedPxn.c_str(); }
  const char* GetSpecialScanner() const { return m_szSpecialScanner.c_str(); }

  // Requests the scanner of that name (any case); 0 when the name is empty.
  // The requested driver is empty when the catalogue has no such scanner.
  int SetReqScanner(const char* name);
  // Requests a driver by its catalogue name (any case); 0, with nothing
  // changed, for an empty name or a name the catalogue does not hold.
  int SetReqPxn(const char* driver);
  void SetLoadedScanner(const char* name);
  void SetLoadedPxn(const char* driver);
  void SetSpecialScanner(const char* name);
  void Loaded();
  // Forgets the requested scanner and driver.
  void ClearRequest();
  void Unload();
  bool IsLoadedReqSamePxn() const;
  bool IsLoadedDiruroScanner() const;
  bool IsLoadedSpecialScanner() const;

  // Appends every scanner name of the catalogue; 1.
  int GetPxnScannerList(std::vector<std::string>& names);
  // The driver of a scanner (any case): 1 found, 0 not found.
  int ScannerToPxn(const char* name, std::string& driver);
  // The first scanner a driver offers; empty when the catalogue has none.
  std::string PxnToScanner(const char* driver);
  // Rebuilds the list; 0, or -1 when no scanner was found.
  int EnumPxnFiles();
  // Starts making the list on a thread of its own: SANE takes seconds to
  // probe its backends, and the window must not wait for it. Whoever needs
  // the list later waits for it then. Nothing happens when a list is made
  // or being made.
  void StartEnumeration();
  // True once the list is made (never waits).
  bool IsListReady() const;
  // Waits until a list being made is there (before the program ends: the
  // thread that makes it must not outlive the scanner libraries).
  void WaitForEnumeration() const;
  // Asks every driver for its scanners again (the user's "look again") and
  // waits for the answer; 0, or -1 when no scanner was found.
  int RefreshList();

  // A driver asked for before the list is made (command line, another copy
  // of the program): kept as it was given and checked against the catalogue
  // when the scanner is next needed.
  void RequestPxnLater(const std::string& driver);
  bool HasPendingRequest() const { return !m_szPendingReq.empty(); }
  // Checks the pending driver (waiting for the list) and requests it: 1 when
  // it is a scanner of the catalogue, 0 when it is not or none was pending.
  int ResolvePendingRequest();
  // The catalogue's spelling of a driver name (any case); empty when absent.
  std::string FindPxn(const char* driver);

  // Where the catalogue comes from (the kit's scanner list unless replaced;
  // a replacement also serves a refresh).
  void SetEnumerator(Enumerator enumerator);

 private:
  void EnsureList();
  static std::string Cut(const std::string& text);

  std::vector<PxnEntry> m_AllList;
  bool m_bListed = false;
  // The kit's own scanner of that driver name while the kit's catalogue is
  // in use (tests put their own lists in), else null.
  const PxnEntry* BuiltIn(const char* driver) const;
  Enumerator m_Enumerator;
  Enumerator m_Refresher;
  bool m_bKitCatalogue = true;
  std::future<std::vector<PxnEntry>> m_Pending;  // the list being made in the background
  std::string m_szPendingReq;
  std::string m_szSpecialScanner;
  std::string m_szReqScanner;
  std::string m_szReqPxnStem;
  std::string m_szReqPxn;
  std::string m_szLoadedScanner;
  std::string m_szLoadedPxn;
};

CPxnScanner& GetPxnScanner();

}  // namespace vorta3
