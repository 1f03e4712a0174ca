// Handing scanned files to the user's own mail program as attachments. The
// program never addresses or sends a message itself: the mail program opens
// its compose window and the user finishes there.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorta3::mail {

// One way of reaching a mail program. The steps run in the order Load,
// Logon, SetAttachments, Send, Logoff; each says whether it worked.
class CMailer {
 public:
  virtual ~CMailer() = default;
  virtual bool Load() = 0;
  virtual bool Logon() = 0;
  virtual bool Logoff() = 0;
  virtual bool Send() = 0;
  virtual bool SetAttachments(const std::vector<std::string>& files) = 0;
};

// The desktop's mail hand-over: "xdg-email" opens the default mail program's
// compose window. It returns before the user sends, and the scan's temporary
// files are emptied by the next scan, so every attachment is first copied
// into a private folder of its own that stays until the program ends.
class CXdgMailer final : public CMailer {
 public:
  // `attachmentsRoot` is where the per-mail folders are made.
  explicit CXdgMailer(std::filesystem::path attachmentsRoot);

  bool Load() override;
  // A mail program is there when the desktop names a handler for mailto
  // links.
  bool Logon() override;
  bool Logoff() override;
  bool Send() override;
  bool SetAttachments(const std::vector<std::string>& files) override;

  // The copies that Send hands over, absolute.
  const std::vector<std::filesystem::path>& Attachments() const { return attachments_; }

 private:
  std::filesystem::path attachmentsRoot_;
  std::filesystem::path emailProgram_;
  std::filesystem::path mimeProgram_;
  std::vector<std::filesystem::path> attachments_;
};

// The program's one mail sender: holds the current mailer and removes the
// attachment copies when the program ends.
class CMailSender {
 public:
  explicit CMailSender(std::filesystem::path attachmentsRoot);
  virtual ~CMailSender();
  CMailSender(const CMailSender&) = delete;
  CMailSender& operator=(const CMailSender&) = delete;

  // Lets the current mailer go, makes a new one and loads it.
  bool Load();
  CMailer* Mailer() const { return mailer_.get(); }

 private:
  std::filesystem::path attachmentsRoot_;
  std::unique_ptr<CMailer> mailer_;
};

// Where the program's attachments lie: under its private temporary folder,
// else in a new folder of this run's own (mkdtemp) in the shared temporary
// folder, removed when the program ends. Empty when neither can be had.
std::filesystem::path MailAttachmentsRoot();

// The sender the program uses, its attachments under MailAttachmentsRoot().
CMailSender& MailSender();

// 0 when a mail program can be reached (load and log on work), else -1.
int CheckMailClient(CMailSender& sender = MailSender());

// Hands the files to the mail program: load, log on, attach, send, log off,
// stopping at the first step that fails. 0 when all worked, else -1.
int SendMailWithFiles(const std::vector<std::string>& files, CMailSender& sender = MailSender());

// The name an attachment goes under: the part after the last "\" or, when
// there is none, after the last "/"; the whole path when it has neither.
std::string_view AttachmentFileName(std::string_view path);

}  // namespace vorta3::mail
