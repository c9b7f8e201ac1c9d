#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace poppler {
class document;
}

namespace velastra::test {

// One line of text as poppler reads it back: the words that share a baseline, left to right.
struct PdfLine {
    QString text;
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
    double fontSize = 0;
    bool bold = false;  // every word of the line is set in a bold font
};

// A PDF read back with poppler, the way a reader of the document would see it.
class PdfReadBack {
public:
    explicit PdfReadBack(const QByteArray& pdf);
    ~PdfReadBack();

    int pageCount() const;
    // In points.
    double pageWidth(int page = 0) const;
    double pageHeight(int page = 0) const;
    std::vector<PdfLine> lines(int page = 0) const;
    QStringList lineTexts(int page = 0) const;
    // The fonts the document embeds, without their subset prefixes ("ABCDEF+").
    QStringList fontNames() const;
    // The page drawn by poppler, in shades of grey.
    QImage render(double dpi, int page = 0) const;

private:
    QByteArray _bytes;  // poppler reads from them for as long as the document lives
    std::unique_ptr<poppler::document> _document;
};

struct DecodedQr {
    QString text;
    double width = 0;  // in pixels of the image, from the code's corners
};

// Every QR code zbar finds in the image.
std::vector<DecodedQr> decodeQrCodes(const QImage& image);

}  // namespace velastra::test
