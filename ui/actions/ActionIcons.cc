#include "ui/actions/ActionIcons.h"

#include <QDir>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

namespace quillon {

namespace {

// The pictures we draw, for the commands no icon theme names.
enum class Drawn {
    kGeneric,  // a plain tile: a command without a picture of its own
    kSeal,
    kSealPostil,
    kHandwriting,
    kBarcode,
    kRaycode,
    kStraddle,
    kSealParam,
    kSealBatch,
    kVerifyDocument,
    kSealDelete,
    kSealGray,
    kCertificate,
    kCertificateCheck,
    kCertificateView,
    kPostilDelete,
    kSignPad,
    kPageSingle,
    kPageFacing,
    kPageContinuous,
    kPageContinuousFacing,
    kHand,
    kSelectText,
    kSnapshot,
    kWatermark,
};

struct IconRow {
    const char* action;
    const char* themeNames;  // ';'-separated, tried in order; empty: drawn only
    Drawn drawn;
};

// Standard freedesktop names first; a theme's own name for the same idea
// after them.
constexpr IconRow kRows[] = {
    // Files, printing and the document.
    {"actOpenLocal", "document-open", Drawn::kGeneric},
    {"actSaveLocal", "document-save", Drawn::kGeneric},
    {"actSaveAs", "document-save-as", Drawn::kGeneric},
    {"actClosePDF", "document-close;window-close", Drawn::kGeneric},
    {"actPrintPDF", "document-print", Drawn::kGeneric},
    {"actPrnMana", "document-page-setup;document-print-preview", Drawn::kGeneric},
    {"actDocInfo", "document-properties", Drawn::kGeneric},
    // Search.
    {"actFindFirst", "edit-find", Drawn::kGeneric},
    {"actFindNext", "go-down-search;go-down", Drawn::kGeneric},
    // The page tools.
    {"actDragging", "transform-browse;transform-move", Drawn::kHand},
    {"actSelText", "edit-select-text;tool-text", Drawn::kSelectText},
    {"actSnapShot", "select-rectangular;camera-photo", Drawn::kSnapshot},
    {"actWateMark", "", Drawn::kWatermark},
    // Zoom, rotation and the pages.
    {"actZoom100", "zoom-original", Drawn::kGeneric},
    {"actZoomPage", "zoom-fit-page;zoom-fit-best", Drawn::kGeneric},
    {"actZoomWidth", "zoom-fit-width;zoom-fit-best", Drawn::kGeneric},
    {"actZoomIn", "zoom-in", Drawn::kGeneric},
    {"actZoomOut", "zoom-out", Drawn::kGeneric},
    {"actRotateLeft", "object-rotate-left", Drawn::kGeneric},
    {"actRotateRight", "object-rotate-right", Drawn::kGeneric},
    {"actPageFirst", "go-first", Drawn::kGeneric},
    {"actPageBack", "go-previous", Drawn::kGeneric},
    {"actPageNext", "go-next", Drawn::kGeneric},
    {"actPageLast", "go-last", Drawn::kGeneric},
    // The display modes are drawn alike, as one set: themes name only some.
    {"actDisplayMode1", "", Drawn::kPageSingle},
    {"actDisplayMode2", "", Drawn::kPageFacing},
    {"actDisplayMode3", "", Drawn::kPageContinuous},
    {"actDisplayMode4", "", Drawn::kPageContinuousFacing},
    {"actFullScreen", "view-fullscreen", Drawn::kGeneric},
    {"actFullSize", "view-fullscreen", Drawn::kGeneric},
    // Bars and panes.
    {"actShowMenus", "show-menu", Drawn::kGeneric},
    {"actShowTools", "configure-toolbars", Drawn::kGeneric},
    {"actShowSigns", "", Drawn::kSeal},
    {"actShowState", "", Drawn::kGeneric},
    {"actShowSides", "view-sidetree;sidebar-show", Drawn::kGeneric},
    {"actShowMarks", "bookmarks;bookmark-new", Drawn::kGeneric},
    {"actShowDigts", "", Drawn::kCertificate},
    {"actExpand", "expand-all;list-add", Drawn::kGeneric},
    {"actCollaps", "collapse-all;list-remove", Drawn::kGeneric},
    {"actCopytxt", "edit-copy", Drawn::kGeneric},
    {"actAddBookmark", "bookmark-new", Drawn::kGeneric},
    // Options and about.
    {"actSetup", "configure;preferences-system", Drawn::kGeneric},
    {"actAboutSoft", "help-about", Drawn::kGeneric},
    {"actAbout", "internet-web-browser;applications-internet", Drawn::kGeneric},
    // The menu-bar buttons (they show their captions only).
    {"actFiles", "folder;document-open", Drawn::kGeneric},
    {"actView", "zoom-original", Drawn::kGeneric},
    {"actSearch", "edit-find", Drawn::kGeneric},
    {"actTools", "applications-utilities;tools", Drawn::kGeneric},
    {"actSigns", "", Drawn::kSeal},
    {"actAbout1", "help-about", Drawn::kGeneric},
    {"actCustom", "", Drawn::kGeneric},
    // The seal commands: no theme has pictures for them.
    {"actSignature", "", Drawn::kSeal},
    {"actSignsGroup", "", Drawn::kSeal},
    {"actSignPostil", "", Drawn::kSealPostil},
    {"N29", "", Drawn::kSealPostil},
    {"actSignWrite", "", Drawn::kHandwriting},
    {"N26", "", Drawn::kHandwriting},
    {"actSignBarcode", "", Drawn::kBarcode},
    {"actSignRaycode", "", Drawn::kRaycode},
    {"actSignStraddle", "", Drawn::kStraddle},
    {"actSignParam", "", Drawn::kSealParam},
    {"actSignLook", "", Drawn::kSealBatch},
    {"actSignCheck", "", Drawn::kVerifyDocument},
    {"actSignDelete", "", Drawn::kSealDelete},
    {"actSignDoff", "", Drawn::kSealGray},
    {"actSignCert", "", Drawn::kCertificate},
    {"actCertCheck", "", Drawn::kCertificateCheck},
    {"actCertView", "", Drawn::kCertificateView},
    {"actDelPostil", "", Drawn::kPostilDelete},
    {"actPadControl", "", Drawn::kSignPad},
};

const IconRow* rowOf(std::string_view action) {
    for (const IconRow& row : kRows)
        if (action == row.action) return &row;
    return nullptr;
}

QStringList namesOf(const IconRow* row) {
    if (!row || !*row->themeNames) return {};
    return QString::fromLatin1(row->themeNames).split(u';', Qt::SkipEmptyParts);
}

const QColor kSealRed(0xd0, 0x24, 0x1c);
const QColor kInk(0x3a, 0x3f, 0x47);
const QColor kPaper(0xfb, 0xfb, 0xf8);
const QColor kGood(0x2e, 0x8b, 0x3a);
const QColor kBlue(0x2a, 0x6c, 0xc4);

// The pictures are drawn on a 32-unit square, whatever their size.
void page(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(kPaper);
    p.drawRect(r);
}

void sealRing(QPainter& p, const QPointF& centre, double radius, const QColor& colour) {
    p.setPen(QPen(colour, 2.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    // The star in the middle of a round seal.
    QPainterPath star;
    const double outer = radius * 0.5, inner = outer * 0.4;
    for (int k = 0; k < 10; ++k) {
        const double angle = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
        const double d = k % 2 == 0 ? outer : inner;
        const QPointF at(centre.x() + d * std::cos(angle), centre.y() + d * std::sin(angle));
        if (k == 0)
            star.moveTo(at);
        else
            star.lineTo(at);
    }
    star.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(star);
}

void tick(QPainter& p, const QPointF& at, double size) {
    p.setPen(QPen(kGood, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(at + QPointF(0, size * 0.5));
    path.lineTo(at + QPointF(size * 0.35, size * 0.85));
    path.lineTo(at + QPointF(size, 0));
    p.drawPath(path);
}

void cross(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kSealRed, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void scribble(QPainter& p, const QPointF& from, double width, const QColor& colour) {
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path(from);
    const double step = width / 4;
    for (int k = 0; k < 4; ++k)
        path.cubicTo(from + QPointF(step * k + step * 0.3, -6),
                     from + QPointF(step * k + step * 0.7, 6), from + QPointF(step * (k + 1), 0));
    p.drawPath(path);
}

void certificate(QPainter& p) {
    page(p, QRectF(4, 5, 24, 18));
    p.setPen(QPen(kInk, 1.6));
    p.drawLine(QPointF(8, 10), QPointF(24, 10));
    p.drawLine(QPointF(8, 14), QPointF(18, 14));
    // The ribbon.
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    QPainterPath ribbon;
    ribbon.moveTo(19, 22);
    ribbon.lineTo(18, 30);
    ribbon.lineTo(21, 28);
    ribbon.lineTo(24, 30);
    ribbon.lineTo(23, 22);
    p.drawPath(ribbon);
    p.drawEllipse(QPointF(21, 20), 4, 4);
}

void pages(QPainter& p, int columns, bool continuous) {
    const double w = columns == 1 ? 16 : 12;
    const double left = columns == 1 ? 8 : 3;
    for (int c = 0; c < columns; ++c) {
        const double x = left + c * (w + 2);
        if (continuous) {
            page(p, QRectF(x, -4, w, 16));
            page(p, QRectF(x, 16, w, 20));
        } else {
            page(p, QRectF(x, 4, w, 24));
        }
    }
}

void draw(QPainter& p, Drawn kind) {
    switch (kind) {
        case Drawn::kGeneric:
            p.setPen(QPen(kInk, 1.6));
            p.setBrush(QColor(0xdd, 0xe3, 0xea));
            p.drawRoundedRect(QRectF(5, 5, 22, 22), 5, 5);
            p.setBrush(kInk);
            p.drawEllipse(QPointF(16, 16), 3.5, 3.5);
            break;
        case Drawn::kSeal:
            sealRing(p, QPointF(16, 16), 12, kSealRed);
            break;
        case Drawn::kSealGray:
            sealRing(p, QPointF(16, 16), 12, QColor(0x90, 0x90, 0x90));
            break;
        case Drawn::kSealPostil:
            page(p, QRectF(6, 3, 20, 26));
            scribble(p, QPointF(9, 12), 14, kSealRed);
            scribble(p, QPointF(9, 21), 10, kSealRed);
            break;
        case Drawn::kHandwriting:
            scribble(p, QPointF(4, 15), 24, kInk);
            p.setPen(QPen(kSealRed, 2));
            p.drawLine(QPointF(4, 25), QPointF(28, 25));
            break;
        case Drawn::kBarcode: {
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            // A two-dimensional code: three finder squares and some cells.
            for (QPointF at : {QPointF(4, 4), QPointF(20, 4), QPointF(4, 20)}) {
                p.drawRect(QRectF(at, QSizeF(8, 8)));
                p.setBrush(Qt::white);
                p.drawRect(QRectF(at + QPointF(2, 2), QSizeF(4, 4)));
                p.setBrush(kInk);
            }
            const int cells[][2] = {{14, 6},  {16, 14}, {20, 16}, {24, 22},
                                    {14, 22}, {20, 26}, {26, 16}};
            for (const auto& c : cells) p.drawRect(QRectF(c[0], c[1], 3, 3));
            break;
        }
        case Drawn::kRaycode:
            p.setPen(QPen(kBlue, 2.2, Qt::SolidLine, Qt::RoundCap));
            for (int k = 0; k < 8; ++k) {
                const double a = k * std::numbers::pi / 4;
                p.drawLine(QPointF(16 + 8 * std::cos(a), 16 + 8 * std::sin(a)),
                           QPointF(16 + 13 * std::cos(a), 16 + 13 * std::sin(a)));
            }
            p.setBrush(kBlue);
            p.drawEllipse(QPointF(16, 16), 4.5, 4.5);
            break;
        case Drawn::kStraddle:
            // A seal across the edge where two sheets meet.
            page(p, QRectF(2, 4, 14, 24));
            page(p, QRectF(16, 4, 14, 24));
            sealRing(p, QPointF(16, 16), 9, kSealRed);
            break;
        case Drawn::kSealParam:
            sealRing(p, QPointF(12, 12), 9, kSealRed);
            p.setPen(QPen(kInk, 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(16, 24), QPointF(29, 24));
            p.drawLine(QPointF(16, 29), QPointF(29, 29));
            p.setBrush(kPaper);
            p.drawEllipse(QPointF(20, 24), 2, 2);
            p.drawEllipse(QPointF(26, 29), 2, 2);
            break;
        case Drawn::kSealBatch:
            sealRing(p, QPointF(11, 11), 8, kSealRed);
            sealRing(p, QPointF(21, 11), 8, kSealRed);
            tick(p, QPointF(12, 19), 12);
            break;
        case Drawn::kVerifyDocument:
            page(p, QRectF(5, 3, 20, 26));
            sealRing(p, QPointF(15, 13), 7, kSealRed);
            tick(p, QPointF(16, 18), 13);
            break;
        case Drawn::kSealDelete:
            sealRing(p, QPointF(14, 14), 11, kSealRed);
            p.setPen(QPen(kInk, 3.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(20, 20), QPointF(29, 29));
            p.drawLine(QPointF(29, 20), QPointF(20, 29));
            break;
        case Drawn::kCertificate:
            certificate(p);
            break;
        case Drawn::kCertificateCheck:
            certificate(p);
            tick(p, QPointF(6, 20), 10);
            break;
        case Drawn::kCertificateView:
            certificate(p);
            p.setPen(QPen(kInk, 2.4));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(10, 22), 5, 5);
            p.drawLine(QPointF(6, 26), QPointF(2, 30));
            break;
        case Drawn::kPostilDelete:
            page(p, QRectF(4, 3, 18, 24));
            scribble(p, QPointF(7, 12), 12, kSealRed);
            cross(p, QRectF(18, 18, 11, 11));
            break;
        case Drawn::kSignPad:
            p.setPen(QPen(kInk, 1.8));
            p.setBrush(QColor(0xe6, 0xee, 0xf6));
            p.drawRoundedRect(QRectF(2, 6, 28, 20), 3, 3);
            scribble(p, QPointF(6, 17), 18, kBlue);
            break;
        case Drawn::kPageSingle:
            pages(p, 1, false);
            break;
        case Drawn::kPageFacing:
            pages(p, 2, false);
            break;
        case Drawn::kPageContinuous:
            pages(p, 1, true);
            break;
        case Drawn::kPageContinuousFacing:
            pages(p, 2, true);
            break;
        case Drawn::kHand: {
            // Four arrows: the page moves with the pointer.
            p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(QPointF(16, 4), QPointF(16, 28));
            p.drawLine(QPointF(4, 16), QPointF(28, 16));
            p.setBrush(kInk);
            const QPointF heads[][3] = {{{16, 2}, {12, 7}, {20, 7}},
                                        {{16, 30}, {12, 25}, {20, 25}},
                                        {{2, 16}, {7, 12}, {7, 20}},
                                        {{30, 16}, {25, 12}, {25, 20}}};
            for (const auto& h : heads) p.drawPolygon(h, 3);
            break;
        }
        case Drawn::kSelectText:
            p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(16, 5), QPointF(16, 27));
            p.drawLine(QPointF(11, 5), QPointF(21, 5));
            p.drawLine(QPointF(11, 27), QPointF(21, 27));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2a, 0x6c, 0xc4, 90));
            p.drawRect(QRectF(4, 11, 24, 10));
            break;
        case Drawn::kSnapshot:
            p.setPen(QPen(kInk, 2, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(4, 6, 24, 20));
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawEllipse(QPointF(16, 16), 4, 4);
            break;
        case Drawn::kWatermark:
            page(p, QRectF(5, 3, 22, 26));
            p.setPen(QPen(QColor(0x9a, 0xa8, 0xb8), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(9, 24), QPointF(23, 8));
            break;
    }
}

// The edges a drawn picture is made at.
constexpr int kDrawnEdges[] = {ActionIcons::kSize, 24, 32, 48};

QPixmap drawnPixmap(Drawn kind, int edge) {
    QPixmap picture(edge, edge);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(edge / 32.0, edge / 32.0);
    // Whatever a picture draws past its square is cut off.
    p.setClipRect(QRectF(0, 0, 32, 32));
    draw(p, kind);
    p.end();
    return picture;
}

QIcon drawnIcon(Drawn kind) {
    QIcon icon;
    for (int edge : kDrawnEdges) icon.addPixmap(drawnPixmap(kind, edge));
    return icon;
}

// The folders where the desktop keeps its icon themes: XDG_DATA_HOME and
// XDG_DATA_DIRS, with their defaults.
QStringList desktopIconFolders() {
    QStringList folders;
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    folders << (home.isEmpty() ? QDir::homePath() + "/.local/share"
                               : QString::fromLocal8Bit(home)) +
                   "/icons";
    QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    if (dirs.isEmpty()) dirs = "/usr/local/share:/usr/share";
    for (const QString& dir : QString::fromLocal8Bit(dirs).split(u':', Qt::SkipEmptyParts))
        folders << dir + "/icons";
    return folders;
}

bool themeServes() {
    return QIcon::hasThemeIcon("document-open") && QIcon::hasThemeIcon("zoom-in");
}

}  // namespace

std::string_view ActionIcons::themeNames(std::string_view actionName) {
    const IconRow* row = rowOf(actionName);
    return row ? row->themeNames : "";
}

bool ActionIcons::fromTheme(std::string_view actionName) {
    for (const QString& name : namesOf(rowOf(actionName)))
        if (QIcon::hasThemeIcon(name)) return true;
    return false;
}

namespace {

// The theme's picture for the command, if the theme has one.
std::optional<QIcon> themePicture(const IconRow* row) {
    for (const QString& name : namesOf(row))
        if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return std::nullopt;
}

// A command's picture, found in the theme or drawn only when it is first
// shown. The window makes well over a hundred commands, most of them seen
// only in a menu that may never open; looking all of them up and drawing
// them when the window was made took half of its construction.
class DeferredIcon final : public QIconEngine {
  public:
    explicit DeferredIcon(std::string actionName) : name_(std::move(actionName)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        if (const QIcon* one = drawnAt(size)) return one->pixmap(size, 1.0, mode, state);
        return real().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return real().availableSizes(mode, state);
    }
    QString iconName() override { return real().name(); }
    // Never null: a command without a picture of its own gets a drawn one.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("quillon-deferred"); }
    QIconEngine* clone() const override { return new DeferredIcon(*this); }

  private:
    DeferredIcon(const DeferredIcon&) = default;

    const QIcon& real() {
        if (!themeIcon()) resolved_ = drawnIcon(drawn_);
        return *resolved_;
    }

    // The theme is asked once: its picture becomes the command's. Returns
    // the command's whole icon once there is one (the theme's, or the drawn
    // one at all its edges).
    const std::optional<QIcon>& themeIcon() {
        if (!themeChecked_) {
            const IconRow* row = rowOf(name_);
            if (row) drawn_ = row->drawn;
            if (auto icon = themePicture(row)) resolved_ = std::move(icon);
            themeChecked_ = true;
        }
        return resolved_;
    }

    // A drawn picture asked for at one of the edges it is made at is drawn
    // at that edge alone: a bar shows only its own size, and drawing all
    // four for each of the bars' drawn commands delayed the first frame.
    // Made from a picture of the size asked for alone, the icon gives the
    // same pixels in every mode as the icon of all four would; once the
    // whole icon is made it serves every size.
    const QIcon* drawnAt(const QSize& size) {
        if (themeIcon() || size.width() != size.height()) return nullptr;
        for (size_t k = 0; k < std::size(kDrawnEdges); ++k) {
            if (kDrawnEdges[k] != size.width()) continue;
            std::optional<QIcon>& one = drawnAt_[k];
            if (!one) one = QIcon(drawnPixmap(drawn_, size.width()));
            return &*one;
        }
        return nullptr;
    }

    std::string name_;
    bool themeChecked_ = false;
    Drawn drawn_ = Drawn::kGeneric;
    // The theme's picture, or the drawn one at all its edges.
    std::optional<QIcon> resolved_;
    std::optional<QIcon> drawnAt_[std::size(kDrawnEdges)];
};

}  // namespace

QIcon ActionIcons::icon(std::string_view actionName) {
    return QIcon(new DeferredIcon(std::string(actionName)));
}

void ActionIcons::chooseTheme() {
    // Some platforms (the offscreen one among them) search no folder of the
    // desktop's; the themes installed there are found all the same.
    QStringList paths = QIcon::themeSearchPaths();
    bool added = false;
    for (const QString& folder : desktopIconFolders()) {
        if (paths.contains(folder) || !QDir(folder).exists()) continue;
        paths << folder;
        added = true;
    }
    if (added) QIcon::setThemeSearchPaths(paths);
    if (themeServes()) return;
    // The desktop's theme lacks the standard names: a complete theme takes
    // over for the whole application, which shows no pictures otherwise.
    const QString before = QIcon::themeName();
    for (const char* theme : {"breeze", "Adwaita", "Tango", "oxygen", "gnome"}) {
        QIcon::setThemeName(QString::fromLatin1(theme));
        if (themeServes()) return;
    }
    QIcon::setThemeName(before);
}

}  // namespace quillon
