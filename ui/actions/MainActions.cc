#include "ui/actions/MainActions.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QString>

#include "core/settings/TResManager.h"

namespace quillon {

namespace {

constexpr int kNoText = -1;

struct ActionRow {
    const char* name;
    const char16_t* key;  // the design caption; null for an action the host cannot name
    const char* shortcut;
    int caption;
    int hint;
};

// In the order of the window's action list.
const ActionRow kActions[] = {
    {"actSignature", u"电子签章", nullptr, 52, 53},
    {"actOpenLocal", u"打开文档", "Ctrl+O", 54, 55},
    {"actSaveLocal", u"保存文档", "Ctrl+S", 56, 57},
    {"actClosePDF", u"关闭文档", nullptr, 58, 59},
    {"actPrintPDF", u"打印文档", "Ctrl+P", 60, 61},
    {"actShowTools", u"标准工具栏", nullptr, 62, 63},
    {"actDocInfo", u"文档属性", nullptr, 64, 65},
    {"actZoom100", u"实际大小", nullptr, 66, 67},
    {"actZoomPage", u"适应高度", nullptr, 68, 69},
    {"actZoomWidth", u"适应页面", nullptr, 70, 71},
    {"actZoomIn", u"放大比例", nullptr, 72, 73},
    {"actZoomOut", u"缩小比例", nullptr, 74, 75},
    {"actDisplayMode1", u"单页显示", nullptr, 76, 77},
    {"actDisplayMode2", u"并列双页", nullptr, 78, 79},
    {"actDisplayMode3", u"连续单页", nullptr, 80, 81},
    {"actDisplayMode4", u"连续双页", nullptr, 82, 83},
    {"actPageFirst", u"翻到首页", nullptr, 84, 85},
    {"actPageBack", u"翻到上页", nullptr, 86, 87},
    {"actPageNext", u"翻到下页", nullptr, 88, 89},
    {"actPageLast", u"翻到尾页", nullptr, 90, 91},
    {"actRotateLeft", u"向左翻转", nullptr, 92, 93},
    {"actRotateRight", u"向右翻转", nullptr, 94, 95},
    {"actSignLook", u"批量验证", nullptr, 96, 97},
    {"actDragging", u"拖放工具", nullptr, 98, 99},
    {"actSelText", u"文本选择", nullptr, 100, 101},
    {"actSnapShot", u"快照工具", nullptr, 102, 103},
    {"actCopytxt", u"复制文本", nullptr, 104, 105},
    {"actExpand", u"展开全部", nullptr, 106, 107},
    {"actCollaps", u"收缩全部", nullptr, 108, 109},
    {"actFindFirst", u"搜索文本", "Ctrl+F", 110, 111},
    {"actFindNext", u"继续查找", "F3", 112, 113},
    {"actSignWrite", u"手写签名", nullptr, 114, 115},
    {"actSignBarcode", u"二维条码", nullptr, 116, 117},
    {"actSignParam", u"签章参数", nullptr, 118, 119},
    {"actAbout", nullptr, nullptr, 120, 121},
    {"actSignCheck", u"验证文档", nullptr, 122, 123},
    {"actSignDelete", u"撤销签章", nullptr, 124, 125},
    {"actSetup", u"软件配置", nullptr, 126, 127},
    {"actShowMenus", u"菜单选项栏", nullptr, 128, 129},
    {"actShowState", u"状态工具栏", nullptr, 130, 131},
    {"actShowMarks", u"书签树", nullptr, 132, 133},
    {"actShowSides", u"侧边栏", nullptr, 134, 135},
    {"actSaveAs", u"另存为", nullptr, 136, 137},
    {"actAboutSoft", nullptr, nullptr, 138, 139},
    {"actShowSigns", u"签章工具栏", nullptr, 140, 141},
    {"actAddBookmark", u"添加书签", "Ctrl+B", 142, 143},
    {"actSignDoff", u"签章脱密", nullptr, 144, 145},
    {"actSignCert", u"数字签名", nullptr, 146, 147},
    {"actCertCheck", u"签名认证", nullptr, 148, 149},
    {"actCertView", u"查看证书", nullptr, 150, 151},
    {"actFiles", u" 文件(&F) ", nullptr, 152, kNoText},
    {"actView", u"视图(&V)", nullptr, 153, kNoText},
    {"actSearch", u"搜索(&E)", nullptr, 154, kNoText},
    {"actTools", u"工具(&T)", nullptr, 155, kNoText},
    {"actSigns", u"签章(&S)", nullptr, 156, kNoText},
    {"actAbout1", u"关于(&A)", nullptr, 157, kNoText},
    {"actFullScreen", u"全屏显示", nullptr, 158, 159},
    {"actSignPostil", u"全文批注", nullptr, 160, 160},
    {"actCustom", u"actCustom", nullptr, kNoText, kNoText},
    {"actFullSize", u"全屏", nullptr, kNoText, kNoText},
    {"actWateMark", u"添加水印", nullptr, 418, 418},
    {"actPrnMana", u"打印设置", nullptr, 443, 443},
    {"actSignStraddle", u"盖骑缝章", nullptr, 457, 457},
    {"actShowDigts", u"数字签名", nullptr, kNoText, kNoText},
    {"actSignsGroup", u"塔威签名", nullptr, 162, kNoText},
    {"actSignRaycode", u"光码防伪", nullptr, 311, 311},
    {"actPadControl", u"液晶签名", nullptr, kNoText, kNoText},
    {"actDelPostil", u"actDelPostil", nullptr, 50, 50},
};

// The alias by which the host also names the save-as action.
constexpr std::u16string_view kSaveAsAlias = u"另存为...";

QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

bool option(const ActionContext& c, const char* name) {
    const auto it = c.options.find(name);
    return it == c.options.end() || it->second;
}

}  // namespace

MainActions::MainActions(QObject* parent) : QObject(parent) {
    for (const ActionRow& row : kActions)
        add(row.name, row.key, row.shortcut, row.caption, row.hint);
    // The design layout keeps the pen-input action out of sight.
    action("actPadControl")->setVisible(false);
    auto group = [this](std::initializer_list<const char*> names, const char* checked) {
        auto* g = new QActionGroup(this);
        for (const char* name : names) {
            QAction* a = action(name);
            a->setCheckable(true);
            g->addAction(a);
        }
        if (checked) action(checked)->setChecked(true);
    };
    group({"actZoom100", "actZoomPage", "actZoomWidth"}, nullptr);
    group({"actDisplayMode1", "actDisplayMode2", "actDisplayMode3", "actDisplayMode4"},
          "actDisplayMode3");
    group({"actDragging", "actSelText", "actSnapShot"}, "actDragging");
    ApplyLanguage();
}

QAction* MainActions::add(const char* name, const char16_t* key, const char* shortcut, int caption,
                          int hint) {
    auto* a = new QAction(this);
    a->setObjectName(name);
    if (key) {
        a->setText(QString::fromStdU16String(key));
        // Keys are the design captions: they do not follow the language.
        captions_.emplace(key, a);
    }
    if (shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    setHostState(a, kHostEnabled);
    actions_.push_back(a);
    byName_.emplace(name, a);
    texts_.emplace(a, std::make_pair(caption, hint));
    return a;
}

QAction* MainActions::action(std::string_view name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

int MainActions::hostState(const QAction* action) {
    return action ? action->data().toInt() : kHostDisabled;
}

void MainActions::setHostState(QAction* action, int state) {
    if (action) action->setData(state);
}

int MainActions::EnableTools(std::u16string_view list, int state, const ActionContext& context) {
    if (state < kHostDisabled || state > kHostHidden) return 0;
    int found = 0;
    for (const std::u16string& item : splitDelimitedList(list, u';')) {
        if (item == kSaveAsAlias) setHostState(action("actSaveAs"), state);
        const auto it = captions_.find(item);
        if (it == captions_.end()) continue;
        setHostState(it->second, state);
        ++found;
    }
    UpdateActions(context);
    return found;
}

void MainActions::ApplyLanguage() {
    for (QAction* a : actions_) {
        const auto [caption, hint] = texts_.at(a);
        if (caption != kNoText) a->setText(text(caption));
        if (hint != kNoText) {
            a->setToolTip(text(hint));
            a->setStatusTip(text(hint));
        }
    }
}

void MainActions::SetActionState(QAction* action, bool enable, bool show) {
    if (!action) return;
    const int tag = hostState(action);
    action->setVisible(tag != kHostHidden && show);
    // A hidden action keeps its enabled state.
    if (action->isVisible()) action->setEnabled(tag == kHostEnabled && enable);
}

void MainActions::UpdateActions(const ActionContext& c) {
    auto set = [this](const char* name, bool enable, bool show) {
        SetActionState(action(name), enable, show);
    };
    for (const char* name : {"actOpenLocal", "actSetup", "actAbout", "actPrnMana", "actFullScreen"})
        set(name, true, true);
    set("actSaveLocal", c.open && c.modCount != 0 && c.saveRight && c.savePermission, true);
    set("actSaveAs", c.open && c.saveRight && c.savePermission, true);
    set("actPrintPDF", c.open && c.printRight && c.printPermission, true);
    for (const char* name :
         {"actClosePDF",     "actDocInfo",      "actZoom100",      "actZoomPage",
          "actZoomWidth",    "actZoomIn",       "actZoomOut",      "actDisplayMode1",
          "actDisplayMode2", "actDisplayMode3", "actDisplayMode4", "actPageFirst",
          "actPageBack",     "actPageNext",     "actPageLast",     "actRotateLeft",
          "actRotateRight",  "actDragging",     "actFindFirst",    "actWateMark"})
        set(name, c.open, true);
    set("actSelText", c.open && c.copyPermission, true);
    set("actSnapShot", c.open && c.copyPermission, true);
    set("actFindNext", c.open && c.searched, true);
    const bool key = c.open && c.keyEngineReady;
    set("actSignature", key, option(c, "BtnSignature"));
    set("actSignWrite", key && c.handwritingReady, option(c, "BtnHandwrite"));
    set("actSignPostil", key && c.handwritingPostil, option(c, "BtnPostil"));
    set("actSignBarcode", key && c.imageReady, option(c, "BtnBarCode"));
    set("actSignParam", key, option(c, "BtnParamSet"));
    set("actSignStraddle", c.open && c.handwritingStraddle, option(c, "BtnStraddle"));
    set("actSignRaycode", c.open && c.handwritingRaycode, option(c, "BtnRaycode"));
    set("actSignLook", c.open, option(c, "BtnGroupVerify"));
    set("actSignCheck", true, option(c, "MenuDocVerify"));
    set("actSignDelete", true, option(c, "MenuDeleteSign"));
    set("actSignDoff", true, option(c, "MenuDoffSign"));
    set("actSignCert", true, option(c, "MenuDigitalSign"));
    set("actCertCheck", true, option(c, "MenuDigitalVerify"));
    set("actCertView", true, option(c, "MenuLookCertificate"));
}

std::vector<std::u16string> splitDelimitedList(std::u16string_view list, char16_t delimiter) {
    std::vector<std::u16string> items;
    const size_t n = list.size();
    size_t i = 0;
    auto blank = [&](size_t k) { return k < n && list[k] >= 1 && list[k] <= u' '; };
    while (blank(i)) ++i;
    while (i < n) {
        std::u16string item;
        if (list[i] == u'"') {
            // A quoted item runs to the closing quote; "" inside is one quote.
            ++i;
            while (i < n) {
                if (list[i] == u'"') {
                    if (i + 1 < n && list[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += list[i++];
            }
        } else {
            while (i < n && list[i] > u' ' && list[i] != delimiter) item += list[i++];
        }
        items.push_back(std::move(item));
        while (blank(i)) ++i;
        if (i < n && list[i] == delimiter) {
            // A delimiter at the very end still ends an empty last item.
            if (i + 1 == n) items.emplace_back();
            ++i;
            while (blank(i)) ++i;
        } else if (i < n && list[i] == 0) {
            break;
        }
    }
    return items;
}

}  // namespace quillon
