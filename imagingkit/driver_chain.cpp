// Loading, binding, linking and unloading drivers; pipes from pipe strings.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imagingkit/driver_registry.h"
#include "imagingkit/kit_limits.h"

namespace vd::pixkit {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Takes one item of a pipe string: " ras2jpg , 7 " gives the name "ras2jpg" and the parameter "7".
// Without a comma the whole item is the name and the parameter is empty. An item with no name,
// such as the middle one of "A||B", is a malformed pipe.
pix_status LoadOne(std::string_view item, PixDrvHandle* handle) {
  item = Trim(item);
  const size_t comma = item.find(',');
  const std::string_view name = Trim(item.substr(0, comma));
  const std::string_view parameter =
      comma == std::string_view::npos ? std::string_view{} : Trim(item.substr(comma + 1));
  if (name.empty()) return PIX_ERR_PIPE;
  std::unique_ptr<PixFilter> filter;
  if (const pix_status s = MakeFilterByName(name, parameter, filter); s < 0) return s;
  return AdoptFilter(std::move(filter), handle);
}

// The drivers of the chain that starts at `head`, in order (bounded).
std::vector<PixFilter*> ChainOf(PixFilter* head) {
  std::vector<PixFilter*> chain;
  // The length cap ends the walk even if the links should form a ring.
  for (PixFilter* f = head; f && chain.size() < kMaxChainLength; f = FilterOf(&f->next))
    chain.push_back(f);
  return chain;
}

}  // namespace

}  // namespace vd::pixkit

using namespace vd::pixkit;

pix_status PixDrvLoad(intptr_t, const char* name, PixDrvHandle* handle) {
  if (!name || !handle) return PIX_ERR_PARAM;
  // Reads at most one character past the limit: a name of exactly the limit passes, and a longer
  // one is refused without scanning the rest.
  const std::string_view item(name, strnlen(name, kMaxPipeStringLength + 1));
  if (item.size() > kMaxPipeStringLength || item.find('|') != std::string_view::npos)
    return PIX_ERR_PIPE;
  // Exceptions must not leave these entry points, so they become status codes here.
  try {
    return LoadOne(item, handle);
  } catch (...) {
    return PIX_ERR_NOMEM;
  }
}

pix_status PixDrvLoadEntry(intptr_t, PixMainProc entry, PixDrvHandle* handle) {
  if (!entry || !handle) return PIX_ERR_PARAM;
  try {
    auto filter = std::make_unique<PixFilter>();
    filter->entry = entry;
    return AdoptFilter(std::move(filter), handle);
  } catch (...) {
    return PIX_ERR_NOMEM;
  }
}

pix_status PixDrvInitialize(PixDrvHandle* handle, const char* name, void* page) {
  PixFilter* f = FilterOf(handle);
  if (!f) return PIX_ERR_HANDLE;
  if (!f->driver) return PIX_OK;  // a plug-in binds nothing
  try {
    return f->driver->Initialize(*f, name, page);
  } catch (...) {
    return PIX_ERR_SOFTWARE;
  }
}

// Splits the string, loads every driver, links neighbours, then marks them as one pipe. The
// caller's handle is written only at the end, so a failure leaves it as it was.
pix_status PixDrvLoadInitPipe(const char*, const char* pipe, PixDrvHandle* handle, void*) {
  if (!pipe || !handle) return PIX_ERR_PARAM;
  const std::string_view text(pipe, strnlen(pipe, kMaxPipeStringLength + 1));
  if (text.empty() || text.size() > kMaxPipeStringLength) return PIX_ERR_PIPE;
  try {
    std::vector<std::string_view> names;
    for (size_t start = 0;;) {
      const size_t bar = text.find('|', start);
      // For "A|B" the first turn takes "A" and moves start to 2; the second finds no bar and takes
      // the rest.
      names.push_back(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    if (names.size() > kMaxChainLength) return PIX_ERR_PIPE;

    std::vector<PixDrvHandle> loaded;
    // Unloads what has been loaded so far, so a pipe that fails halfway leaves no drivers behind.
    const auto undo = [&] {
      for (PixDrvHandle& h : loaded) PixDrvUnload(&h);
    };
    for (const std::string_view item : names) {
      PixDrvHandle h{};
      if (const pix_status s = LoadOne(item, &h); s < 0) {
        undo();
        return s;
      }
      loaded.push_back(h);
    }
    // Each driver is told its successor by message. A pipe of one driver sends none.
    for (size_t i = 0; i + 1 < loaded.size(); ++i) {
      const pix_status s = PixDrvSend(&loaded[i], PIXMSG_DRVLINK,
                                      reinterpret_cast<intptr_t>(&loaded[i + 1]), 0);
      if (s < 0) {
        undo();
        return s;
      }
    }
    // The head points to itself as well. PixDrvSend relies on that to tell a pipe's head from its
    // other members and from drivers loaded singly.
    for (PixDrvHandle& h : loaded) h.instance->pipe_head = loaded.front().instance;
    *handle = loaded.front();
    return PIX_OK;
  } catch (...) {
    return PIX_ERR_NOMEM;
  }
}

// An empty handle counts as already unloaded, so unloading twice through the same handle is
// harmless. A copy that still names a destroyed instance gives PIX_ERR_HANDLE.
pix_status PixDrvUnload(PixDrvHandle* handle) {
  if (!handle) return PIX_ERR_PARAM;
  if (!handle->entry) return PIX_OK;
  PixFilter* f = FilterOf(handle);
  if (!f) return PIX_ERR_HANDLE;
  // Checked before anything is destroyed, so a refused unload leaves the handle usable.
  if (ZoneRunning() || f->depth > 0) return PIX_ERR_SEQUENCE;
  const pix_status s = DestroyFilter(f);
  // The instance is gone whatever its last message answered.
  handle->entry = nullptr;
  handle->instance = nullptr;
  return s;
}

pix_status PixDrvUnloadPipe(PixDrvHandle* handle) {
  if (!handle) return PIX_ERR_PARAM;
  if (!handle->entry) return PIX_OK;
  PixFilter* head = FilterOf(handle);
  if (!head) return PIX_ERR_HANDLE;
  if (ZoneRunning()) return PIX_ERR_SEQUENCE;
  // Sent while the members still exist to receive it; its answer does not stop the unloading.
  PixDrvSend(handle, PIXMSG_DRVESTACK, 0, 0);
  // Only what the pipe string loaded goes, linked or chopped off; drivers
  // appended from elsewhere stay with their own handles.
  pix_status result = PIX_OK;
  // The list is complete before the first filter goes, so the loop never follows a link out of a
  // destroyed one.
  std::vector<PixFilter*> doomed = PipeMembers(head);
  doomed.insert(doomed.begin(), head);
  for (PixFilter* f : doomed) {
    const pix_status s = DestroyFilter(f);
    // Keeps the first failure and carries on, so one bad answer does not leave later members
    // loaded.
    if (s < 0 && result >= 0) result = s;
  }
  return result;
}

pix_status PixDrvAppend(PixDrvHandle* head, const PixDrvHandle* tail) {
  PixFilter* h = FilterOf(head);
  if (!h || !FilterOf(tail)) return PIX_ERR_HANDLE;
  if (ZoneRunning()) return PIX_ERR_SEQUENCE;
  const std::vector<PixFilter*> chain = ChainOf(h);
  if (chain.size() >= kMaxChainLength) return PIX_ERR_LIMIT;
  PixFilter* last = chain.back();
  // The last driver may have no handle at hand here, so a temporary one is built from its instance
  // just to address the message.
  PixDrvHandle last_handle{last->entry, 0, last};
  return PixDrvSend(&last_handle, PIXMSG_DRVLINK, reinterpret_cast<intptr_t>(tail), 0);
}

// Unlinks the last driver but does not unload it; its own handle still owns it. In A, B, C it is B
// that gets the empty link. A single driver has nothing to chop.
pix_status PixDrvTailChop(PixDrvHandle* head) {
  PixFilter* h = FilterOf(head);
  if (!h) return PIX_ERR_HANDLE;
  if (ZoneRunning()) return PIX_ERR_SEQUENCE;
  const std::vector<PixFilter*> chain = ChainOf(h);
  if (chain.size() < 2) return PIX_ERR_PARAM;
  PixFilter* before = chain[chain.size() - 2];
  PixDrvHandle before_handle{before->entry, 0, before};
  return PixDrvSend(&before_handle, PIXMSG_DRVLINK, 0, 0);
}

pix_status PixDrvSend(const PixDrvHandle* handle, uint32_t message, intptr_t wParam,
                      intptr_t lParam) {
  PixFilter* f = FilterOf(handle);
  // Tells an empty handle, which was never loaded or has been unloaded, from a null or stale one.
  if (!f) return handle && !handle->entry ? PIX_ERR_NOT_LOADED : PIX_ERR_HANDLE;
  // A running zone passes data along the links, so they must not change under it.
  if (ZoneRunning()) {
    const uint32_t id = MessageId(message);
    if (id == PIXMSG_DRVLINK || id == PIXMSG_DRVLINKBARCODE) return PIX_ERR_SEQUENCE;
  }
  const pix_status s = f->entry(f, message, wParam, lParam);
  // The handle of a pipe loaded from one pipe string stands for all its
  // members: a tag its head does not define goes to the member that does.
  if (s != PIX_ERR_TAG_UNKNOWN || f->pipe_head != f || !IsTagMessage(MessageId(message))) return s;
  PixFilter* member = f;
  // Counts from 1 because the head has already answered.
  for (size_t n = 1; n < kMaxChainLength; ++n) {
    member = FilterOf(&member->next);
    // Stops at the first driver from outside the pipe, so appended drivers are not asked.
    if (!member || member->pipe_head != f) break;
    const pix_status r = member->entry(member, message, wParam, lParam);
    if (r != PIX_ERR_TAG_UNKNOWN) return r;
  }
  return s;
}
