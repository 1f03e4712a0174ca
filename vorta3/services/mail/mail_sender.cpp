/*
 * Copies the chosen files into a fresh folder for each mail and starts xdg-email with one
 * "--attach" pair per copy. SendMailWithFiles drives a CMailSender, which owns the CXdgMailer that
 * its Load makes anew. Load fills in the program paths that Logon and Send test for being empty,
 * and SetAttachments fills the list that Send reads. The copies outlive the mailer that made them;
 * the sender's destructor finds them again by their "mail-" prefix.
 */
#include "vorta3/services/mail/mail_sender.h"

#include <sys/stat.h>

#include <system_error>

#include "platform/process.h"
#include "platform/temp_file.h"
#include "vorta3/services/pages/app_folders.h"
#include "vorta3/services/pages/file_copy.h"

namespace vorta3::mail {

namespace fs = std::filesystem;

namespace {

// A new folder of its own under `root` (made private when missing), or an
// empty path.
fs::path MakeMailFolder(const fs::path& root) {
  std::error_code error;
  fs::create_directories(root, error);
  // An existing root gives no error above, so the mode is set again on each call. An empty root
  // fails here, since chmod refuses an empty path.
  if (error || ::chmod(root.c_str(), 0700) != 0) return {};
  return vd::platform::CreateTempFolder(root, "mail-").value_or(fs::path());
}

// The copy's name inside the mail folder: the attachment's own name, or the
// same name in a numbered subfolder when two files share it.
fs::path CopyTarget(const fs::path& folder, std::string_view name, size_t index) {
  fs::path target = folder / std::string(name);
  std::error_code error;
  if (!fs::exists(target, error)) return target;
  // Three files named page.tif at indexes 0, 1 and 2 become page.tif, 1/page.tif and 2/page.tif.
  fs::path sub = folder / std::to_string(index);
  fs::create_directory(sub, error);
  return sub / std::string(name);
}

}  // namespace

std::string_view AttachmentFileName(std::string_view path) {
  size_t cut = path.rfind('\\');
  if (cut == std::string_view::npos) cut = path.rfind('/');
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

CXdgMailer::CXdgMailer(fs::path attachmentsRoot) : attachmentsRoot_(std::move(attachmentsRoot)) {}

bool CXdgMailer::Load() {
  auto email = vd::platform::FindProgram("xdg-email");
  auto mime = vd::platform::FindProgram("xdg-mime");
  if (!email || !mime) return false;
  emailProgram_ = *email;
  mimeProgram_ = *mime;
  return true;
}

bool CXdgMailer::Logon() {
  if (mimeProgram_.empty()) return false;
  vd::platform::ProgramResult result =
      vd::platform::RunProgram({mimeProgram_.string(), "query", "default", "x-scheme-handler/mailto"}, true);
  if (!result.Succeeded()) return false;
  // A zero exit code is not enough: blank output means that no handler is set.
  return result.output.find_first_not_of(" \t\r\n") != std::string::npos;
}

bool CXdgMailer::Logoff() { return true; }

bool CXdgMailer::SetAttachments(const std::vector<std::string>& files) {
  attachments_.clear();
  if (files.empty()) return true;
  fs::path folder = MakeMailFolder(attachmentsRoot_);
  if (folder.empty()) return false;
  for (size_t i = 0; i < files.size(); ++i) {
    std::string_view name = AttachmentFileName(files[i]);
    // An empty name comes from a path ending in a separator; "." and ".." would mean the folder
    // itself or its parent, not a file in it.
    if (name.empty() || name == "." || name == "..") return false;
    fs::path target = CopyTarget(folder, name, i);
    if (!pages::CopyFileAtomically(fs::absolute(files[i]), target)) return false;
    attachments_.push_back(target);
  }
  return true;
}

bool CXdgMailer::Send() {
  if (emailProgram_.empty()) return false;
  std::vector<std::string> argv = {emailProgram_.string()};
  for (const fs::path& file : attachments_) {
    argv.push_back("--attach");
    argv.push_back(file.string());
  }
  return vd::platform::RunProgram(argv, false).Succeeded();
}

CMailSender::CMailSender(fs::path attachmentsRoot) : attachmentsRoot_(std::move(attachmentsRoot)) {}

CMailSender::~CMailSender() {
  mailer_.reset();
  std::error_code error;
  // With the error code given, a root that was never made yields an empty range instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(attachmentsRoot_, error)) {
    if (entry.path().filename().string().rfind("mail-", 0) == 0) fs::remove_all(entry.path(), error);
  }
}

bool CMailSender::Load() {
  mailer_ = std::make_unique<CXdgMailer>(attachmentsRoot_);
  return mailer_->Load();
}

fs::path MailAttachmentsRoot() {
  if (const auto temp = GetTempFolder()) return fs::path(*temp) / "mail";
  // No private folder: one of this run's own in the shared temporary
  // folder, made new so that nobody else can have made or linked it.
  std::error_code error;
  static const auto own = vd::platform::OwnedTempFolder::Create(fs::temp_directory_path(error), "vorta3-mail-");
  return own ? own->path() : fs::path();
}

CMailSender& MailSender() {
  // The root is worked out before the sender is complete, so a folder held by the static in
  // MailAttachmentsRoot is destroyed after the sender, whose destructor still lists it.
  static CMailSender sender(MailAttachmentsRoot());
  return sender;
}

int CheckMailClient(CMailSender& sender) {
  if (!sender.Load() || !sender.Mailer()->Logon()) return -1;
  sender.Mailer()->Logoff();
  return 0;
}

int SendMailWithFiles(const std::vector<std::string>& files, CMailSender& sender) {
  if (!sender.Load()) return -1;
  // Fetched only after Load, which destroys the mailer that an earlier pointer would refer to.
  CMailer* mailer = sender.Mailer();
  if (!mailer->Logon() || !mailer->SetAttachments(files) || !mailer->Send() || !mailer->Logoff()) return -1;
  return 0;
}

}  // namespace vorta3::mail
