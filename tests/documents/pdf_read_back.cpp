/*
 * Opens PDF bytes with poppler and turns them into plain values that tests can compare: page
 * sizes, lines of text, font names and a grey picture. Poppler reports single words, so lines()
 * rebuilds the printed lines from word positions, and lineTexts() keeps just their text. The
 * picture from render() can go straight into decodeQrCodes(), which hands its grey pixels to zbar.
 * Unreadable PDFs and absent pages end in a std::runtime_error.
 */
#include "pdf_read_back.h"

#include <poppler-document.h>
#include <poppler-font.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>
#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velastra::test {
namespace {

// Pages count from 0. create_page() hands over a new object, or null for a page it cannot make, so
// the pointer is owned here and checked before use.
std::unique_ptr<poppler::page> pageOf(const poppler::document& document, int index) {
    std::unique_ptr<poppler::page> page(document.create_page(index));
    if (!page) {
        throw std::runtime_error("no such page");
    }
    return page;
}

QString fromUstring(const poppler::ustring& text) {
    const poppler::byte_array utf8 = text.to_utf8();
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

// The members are set up in the order of their declaration, so _bytes is filled before the
// document reads from it, and is destroyed after it. Swapping the two declarations would break
// both.
PdfReadBack::PdfReadBack(const QByteArray& pdf)
    : _bytes(pdf),
      _document(poppler::document::load_from_raw_data(_bytes.constData(),
                                                      static_cast<int>(_bytes.size()))) {
    if (!_document) {
        throw std::runtime_error("poppler could not read the PDF");
    }
}

// Defined here because the header only declares poppler::document, and the unique_ptr needs the
// full type to delete it.
PdfReadBack::~PdfReadBack() = default;

int PdfReadBack::pageCount() const {
    return _document->pages();
}

double PdfReadBack::pageWidth(int page) const {
    return pageOf(*_document, page)->page_rect(poppler::media_box).width();
}

double PdfReadBack::pageHeight(int page) const {
    return pageOf(*_document, page)->page_rect(poppler::media_box).height();
}

std::vector<PdfLine> PdfReadBack::lines(int page) const {
    // The font flag is needed for the size and name read below. The groups hold pointers into this
    // list, so it must stay unchanged until the lines are built.
    const auto words = pageOf(*_document, page)->text_list(poppler::page::text_list_include_font);
    std::vector<PdfLine> result;
    std::vector<std::vector<const poppler::text_box*>> grouped;
    for (const poppler::text_box& word : words) {
        // A word whose middle lies within the first word of a line belongs to that line:
        // glyphs from a fallback font sit on the same baseline with other heights.
        const double middle = (word.bbox().top() + word.bbox().bottom()) / 2;
        auto line = std::find_if(grouped.begin(), grouped.end(), [&](const auto& group) {
            // With a first word from 10 to 20, a word with its middle at 15 joins the line and one
            // at exactly 20 starts a new one.
            const poppler::rectf first = group.front()->bbox();
            return middle > first.top() && middle < first.bottom();
        });
        if (line == grouped.end()) {
            grouped.push_back({&word});
        } else {
            line->push_back(&word);
        }
    }
    for (auto& group : grouped) {
        std::sort(group.begin(), group.end(),
                  [](const auto* a, const auto* b) { return a->bbox().left() < b->bbox().left(); });
        PdfLine line;
        line.left = group.front()->bbox().left();
        line.right = group.back()->bbox().right();
        line.top = group.front()->bbox().top();
        line.bottom = group.front()->bbox().bottom();
        line.fontSize = group.front()->get_font_size();
        // Starts true so that a single word in another weight turns it off; a group has at least
        // one word.
        line.bold = true;
        QStringList texts;
        for (const poppler::text_box* word : group) {
            texts << fromUstring(word->text());
            line.top = std::min(line.top, word->bbox().top());
            line.bottom = std::max(line.bottom, word->bbox().bottom());
            line.bold =
                line.bold &&
                QString::fromStdString(word->get_font_name()).contains(QLatin1String("Bold"));
        }
        line.text = texts.join(QLatin1Char(' '));
        result.push_back(line);
    }
    std::sort(result.begin(), result.end(),
              [](const PdfLine& a, const PdfLine& b) { return a.top < b.top; });
    return result;
}

QStringList PdfReadBack::lineTexts(int page) const {
    QStringList texts;
    for (const PdfLine& line : lines(page)) {
        texts << line.text;
    }
    return texts;
}

QStringList PdfReadBack::fontNames() const {
    QStringList names;
    for (const poppler::font_info& font : _document->fonts()) {
        QString name = QString::fromStdString(font.name());
        // Without a "+" indexOf() gives -1, so mid(0) keeps the whole name.
        names << name.mid(name.indexOf(QLatin1Char('+')) + 1);
    }
    return names;
}

QImage PdfReadBack::render(double dpi, int page) const {
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing |
                              poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_gray8);
    const auto p = pageOf(*_document, page);
    const poppler::image image = renderer.render_page(p.get(), dpi, dpi);
    const QImage view(reinterpret_cast<const uchar*>(image.const_data()), image.width(),
                      image.height(), image.bytes_per_row(), QImage::Format_Grayscale8);
    // The view only borrows the pixels of the poppler image, which dies on return, so the result
    // needs its own copy.
    return view.copy();
}

std::vector<DecodedQr> decodeQrCodes(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    for (int y = 0; y < grey.height(); ++y) {
        // QImage pads its rows to four bytes, while zbar expects them packed: of an 852-byte row
        // for 850 pixels, 850 are taken.
        pixels.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());
    }
    zbar::ImageScanner scanner;
    // Everything is switched off first and QR codes back on after; the other order would leave
    // nothing enabled.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image frame(static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()),
                      "Y800", pixels.constData(), static_cast<unsigned long>(pixels.size()));
    scanner.scan(frame);
    std::vector<DecodedQr> found;
    for (auto symbol = frame.symbol_begin(); symbol != frame.symbol_end(); ++symbol) {
        int minX = symbol->get_location_x(0);
        int maxX = minX;
        for (int i = 1; i < symbol->get_location_size(); ++i) {
            minX = std::min(minX, symbol->get_location_x(static_cast<unsigned>(i)));
            maxX = std::max(maxX, symbol->get_location_x(static_cast<unsigned>(i)));
        }
        found.push_back(DecodedQr{QString::fromStdString(symbol->get_data()),
                                  static_cast<double>(maxX - minX)});
    }
    // The frame never owned the pixels, so it lets go of them here.
    frame.set_data(nullptr, 0);
    return found;
}

}  // namespace velastra::test
