/*
 * Builds a PDF in memory as one growing string, adding a complete revision for each page. Builder
 * hands out object numbers and notes the byte offset of each object as it is written; MakeFile
 * then turns those offsets into the revision's cross-reference section and links it to the one
 * before. Numbers run on through the whole file, while the offset list starts afresh with each
 * page. Text may only be appended, since an insertion would shift offsets already recorded.
 */
#include "pdfread/objsift/qef_test_files.h"

#include <utility>

#include "platform/decimal_text.h"

namespace vd::objsift::test {

namespace {

class Builder {
 public:
  std::string out = "%PDF-1.3\n%\xE2\xE3\xCF\xD3\n";
  // Not reset between pages, so the objects of one revision have consecutive numbers, which its
  // single subsection header relies on.
  int next = 1;
  std::vector<std::pair<int, std::size_t>> section;  // number, offset

  int Object(const std::string& body) {
    int number = next++;
    // The offset is taken before the text is appended, so that it points at the object's number.
    section.emplace_back(number, out.size());
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    return number;
  }
  // The index the next object takes in the revision's section.
  std::size_t NextIndex() const { return section.size(); }
  // `dictionary_head` must open the dictionary and leave it open, as /Length and the closing ">>"
  // are added here. `length` changes only the number written, not the data, so a test can make the
  // two disagree. The result is the stream's number even when a length object follows it.
  int Stream(std::string dictionary_head, const std::string& data, std::optional<int> length,
             bool indirect) {
    int number = next++;
    section.emplace_back(number, out.size());
    int written = length.value_or(static_cast<int>(data.size()));
    std::string length_text = std::to_string(written);
    // The length object is written straight after the stream, so it gets the next number: stream 4
    // says "5 0 R".
    if (indirect) length_text = std::to_string(number + 1) + " 0 R";
    out += std::to_string(number) + " 0 obj\n" + dictionary_head + "\n/Length " + length_text +
           "\n>>\nstream\n" + data + "\nendstream\nendobj\n";
    if (indirect) Object(std::to_string(written));
    return number;
  }
};

}  // namespace

std::string MakeFile(const std::vector<Page>& pages, const Options& options) {
  Builder b;
  std::vector<int> kids;
  // Zero stands for no earlier revision; a real section cannot start there because the header
  // comes first.
  std::size_t previous_xref = 0;
  for (const Page& page : pages) {
    b.section.clear();
    std::string resources, content = "q\n";
    for (const Layer& layer : page.layers) {
      std::string head = "<<\n/Type /XObject\n/Subtype /Image\n";
      if (!layer.name.empty()) head += "/Name " + layer.name + "\n";
      head += "/Width " + std::to_string(layer.width) + "\n/Height " + std::to_string(layer.height) + "\n";
      if (layer.bits) head += "/BitsPerComponent " + std::to_string(layer.bits) + "\n";
      head += layer.rgb ? "/ColorSpace /DeviceRGB\n" : "/ColorSpace /DeviceGray\n";
      if (!layer.filter.empty()) {
        head += layer.filter[0] == '[' ? "/Filter " + layer.filter + "\n" : "/Filter /" + layer.filter + "\n";
      }
      if (layer.filter == "CCITTFaxDecode") {
        head += "/DecodeParms << /K -1 /Columns " + std::to_string(layer.width) + " /BlackIs1 true >>\n";
      }
      // Without /Name an image is known by its index in the section.
      std::string name = layer.name.empty() ? "/Obj" + std::to_string(b.NextIndex()) : layer.name;
      // Must come after the name is chosen, because this call advances NextIndex. With an indirect
      // length it advances by two: /Obj0 is then followed by /Obj2.
      int image = b.Stream(head, std::string(layer.data.begin(), layer.data.end()), layer.length,
                           layer.indirect_length);
      resources += name + " " + std::to_string(image) + " 0 R ";
      if (layer.colour) content += *layer.colour + " rg\n";
      const auto n = [](double v) { return vd::platform::FormatFixed(v, 6); };  // a '.' in every locale
      content += n(layer.a) + " 0 0 " + n(layer.d) + " " + n(layer.e) + " " + n(layer.f) + " cm\n" + name + " Do\n";
    }
    content += "Q\n";
    int contents = b.Stream("<<", content, std::nullopt, false);
    std::string text_entry;
    if (page.text) {
      int text = b.Stream("<<", *page.text, std::nullopt, false);
      text_entry = "\n/Subtype " + std::to_string(text);
    }
    // The page takes `next` and the tree node the number after it, so nothing may be written
    // between the two. With `next` at 5, page 5 names 6 as its parent.
    int pages_node = b.next + 1;
    int page_object = b.Object("<<\n/Type /Page\n/Parent " + std::to_string(pages_node) +
                               " 0 R\n/MediaBox [ " + page.media_box + " ]\n/Resources << /XObject << " +
                               resources + ">> >>\n/Contents " + std::to_string(contents) + " 0 R" +
                               text_entry + "\n>>");
    kids.push_back(page_object);
    std::string kid_list;
    // Each revision's node lists the pages of the earlier revisions too.
    for (int kid : kids) kid_list += std::to_string(kid) + " 0 R ";
    b.Object("<<\n/Type /Pages\n/Kids [ " + kid_list + "]\n/Count " + std::to_string(kids.size()) + "\n>>");
    int catalog = b.Object("<<\n/Type /Catalog\n/Pages " + std::to_string(pages_node) + " 0 R\n>>");
    int info = b.Object("<<\n/Creator (" + options.creator + ")\n" + options.extra_info + "/Producer (" +
                        options.producer + ")\n>>");
    std::size_t xref = b.out.size();
    b.out += "xref\n0 1\n0000000000 65535 f \n" + std::to_string(b.section.front().first) + " " +
             std::to_string(b.section.size()) + "\n";
    for (auto [number, offset] : b.section) {
      std::string digits = std::to_string(offset);
      // Zero-padding to ten digits gives every entry the fixed 20 bytes: offset 15 becomes
      // 0000000015.
      b.out += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
    }
    b.out += "trailer\n<<\n/Size " + std::to_string(b.next) + "\n/Root " + std::to_string(catalog) +
             " 0 R\n/Info " + std::to_string(info) + " 0 R\n";
    if (previous_xref) b.out += "/Prev " + std::to_string(previous_xref) + "\n";
    b.out += ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    previous_xref = xref;
  }
  return b.out;
}

}  // namespace vd::objsift::test
