#pragma once
// The seal object of one control. The main window makes it right after the
// message packet and frees it with itself. It keeps the seal options from the
// settings, the three long-lived seal components (key engine, image
// component, handwriting component), the current seal record with its
// picture, the seal list and counters of the open document and the
// fingerprint cache, and it is itself a dispatch object: the sink of the
// print events the handwriting component raises.
//
// Operations that can fail return 0, -1 (the user cancelled; nothing is
// shown) or the number of a language text for the caller to show.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/gfx/Picture.h"
#include "platform/sealkit/SealComponentFactory.h"
#include "seals/SealDrawing.h"
#include "seals/SealPresenter.h"
#include "seals/SealPrintHost.h"
#include "seals/fingerprint/FingerprintCache.h"
#include "seals/key/SealKeySession.h"
#include "seals/place/PlaceSeal.h"
#include "seals/place/PreparedSeal.h"
#include "seals/place/SealWriting.h"
#include "seals/record/SealInfo.h"

namespace quillon {

class Annot;
class CDBpacket;
class Object;
class PDFDoc;
class TPDFViewer;

// One seal of the open document: "#<sealIndex> <KeyName>" and its annotation.
struct DocumentSealEntry {
    std::u16string text;
    Object* annotation = nullptr;
};

class TSignature final : public IDispatch {
  public:
    // The fingerprint versions the cache holds, in its order.
    static constexpr const int (&kFingerprintVersions)[7] = quillon::kFingerprintVersions;
    static constexpr int kDefaultPinFailures = 5;
    // One entry of version 10's page digest list.
    using PageDigest = quillon::PageDigest;
    // The seal object's options: read from the settings by LoadOptions (the
    // date formats when the object is made), ThirdTime given by the host.
    struct Options {
        std::int32_t ProtectedDoc = 1, AutoCertificate = 0, BlackShow = 0, WhiteBackgroup = 0,
                     AutoRotate = 1, AddinCommandBar = 1, BtnSignature = 1, BtnParamSet = 1,
                     BtnBarCode = 1, BtnHandwrite = 1, BtnPostil = 1, BtnGroupVerify = 1,
                     BtnStraddle = 1, BtnRaycode = 1, MenuDocVerify = 1, MenuDoffSign = 1,
                     MenuDeleteSign = 1, MenuDigitalSign = 1, MenuDigitalVerify = 1,
                     MenuLookCertificate = 1;
        std::u16string CSPName;
        std::u16string WebUrl;
        std::int32_t SupportVerifyType = 0;
        // The date stamp.
        std::int32_t DateCheck = 1, DateFontSize = 18;
        std::u16string DateFontName;
        std::int32_t DateFmt = 0, DateFontColor = 0, DateAlign = 0;
        // The date formats, one a line of the setting DateFmtList.
        std::vector<std::u16string> DateFmtList;
        // The time stamped and recorded instead of the local time; empty for
        // none.
        std::u16string ThirdTime;
    };

    // Made with new: the object is reference counted and Release() may
    // delete it; its owner (the main window) may also delete it outright.
    // components: null for this system's software seal kit.
    // The seal object reports through viewer alone: a page it changes is
    // drawn again by whoever shows it (Page::notifyChanged).
    TSignature(TPDFViewer* viewer, CDBpacket* packet,
               std::shared_ptr<SealComponentFactory> components = nullptr);
    ~TSignature();
    TSignature(const TSignature&) = delete;
    TSignature& operator=(const TSignature&) = delete;

    void LoadOptions();

    // ---- The seal components ----------------------------------------------
    // Each makes its component afresh (the old one goes) and sets it up;
    // false when it cannot be made.
    bool CreateKeyEngine();
    bool CreateImageComponent();
    bool CreateHandwriter();
    // A certificate component for one use, for the key in use.
    std::unique_ptr<CertificateComponent> CreateCertificateComponent();
    // Where the key is looked for: SignatureFileName, else the setting
    // "SealKeyPath", else the folder "SealKey" in the data folder (UTF-8).
    std::string KeyLocation() const;

    // ---- The seal key and the PIN (seals/key/, TSignatureKey.cc) -----------
    // The key session's work at KeyLocation(); the current record's key
    // serial follows the key listed.
    int OpenKey(int openItems, int extra);
    int ListKeySeals(std::vector<KeySealEntry>& list, int sealMode);
    int ChooseSeal(PDFDoc* document, int sealMode, int straddle);
    bool IsSameKey();
    int VerifyPin(const std::u16string& pin, bool sameKey, bool skip);
    int SetPinTag();
    bool HasPinTag();
    int ClearPinTag();
    int SavePin(const std::u16string& pin);
    std::u16string LoadPin();
    int GetKeyCount();
    int ShowSealParams();
    // The date-format dialog over the date stamp's options (the date-setup
    // button of the parameter dialog): after OK the options change and are
    // written to the settings; 0, or -1 when cancelled.
    int DateSetClick();
    // A key engine of its own for the seal dialog's fingerprint checks, at
    // the seal object's key location; null when none can be made.
    std::unique_ptr<SealKeyEngine> CreateFingerEngine();

    // ---- The seal picture --------------------------------------------------
    // The current seal picture becomes the picture of a file (fromWeb false)
    // or of an http or https address (fromWeb true); the record's pixel and
    // point sizes follow it. False when nothing usable was loaded: the seal
    // picture is then empty. Pictures larger than kMaxSealPictureBytes or
    // kMaxSealPictureSide pixels either way are refused.
    bool LoadSealImage(const std::u16string& name, bool fromWeb);
    // The same from the bytes of a picture file (a seal key's picture).
    bool LoadSealImageData(std::string_view bytes);
    // The placement cursor's picture: the seal picture at the view's zoom
    // (plus a little), its background colour transparent; empty without a
    // seal picture.
    Picture MakeSealCursor();
    // 1 / ratio with a seal picture, else 1.
    double GetSealZoom() const;
    // The seal's size in points := its pixel size x factor (kept within
    // 0.05 to 1); nothing without a seal picture.
    void SetSealZoom(double factor);
    // Turns the picture of a placed seal gray: the first image found through
    // the annotation's appearance and the first XObject of each form's
    // resources is replaced by its gray form (see GraySealRgb) and the page
    // is drawn again. 0, or kTextSealGrayFailed (shown through the viewer) when
    // no 8-bit RGB image of a bounded size is found that way.
    int GraySealImage(PDFDoc* document, Annot* annotation);

    // ---- The open document ------------------------------------------------
    // The main window calls it after every open: the file name, and a new
    // load tick for the document.
    void DocumentOpened(const std::u16string& fileName);

    // ---- Document fingerprints (seals/fingerprint/, TSignatureFingerprint.cc)
    // The fingerprint of the given protection version: 40 hexadecimal
    // digits for 3, 5, 6, 7, -7 and 8; for 10 the digests of the pages ids
    // names (each followed by "$"), or the ALLSEAL digest when ids is empty;
    // an empty text for any other version. annotation (a seal's, or null)
    // only says where version 10 starts looking for the named pages.
    std::string Fingerprint(PDFDoc* document, int version, const std::string& ids,
                            Annot* annotation);
    // Version 10.
    std::string PageFingerprints(PDFDoc* document, Annot* annotation, const std::string& ids);
    // The page digest list of version 10 (built when the cache does not hold
    // it for the document as it stands).
    const std::vector<PageDigest>& PageDigestList(PDFDoc* document);
    std::string FingerprintV3(PDFDoc* document);
    std::string FingerprintV5(PDFDoc* document);
    std::string FingerprintV6(PDFDoc* document);
    // layout 2 for version 7, -2 for version -7.
    std::string FingerprintV7(PDFDoc* document, int layout);
    std::string FingerprintV8(PDFDoc* document);
    // After the seal code's own writes, which never touch what fingerprints
    // read: cache entries of this document taken at oldModCount are made to
    // hold for its current count.
    void RekeyFingerprintCache(PDFDoc* document, int oldModCount);
    // Which pages a seal protects, for display: text 446 for the whole
    // document (empty IDS), else text 447 or 448 followed by the page ranges
    // ("(1-3,5)").
    std::u16string ProtectAreaText(PDFDoc* document, const SealInfo& record);

    // ---- Digital signatures of seals (TSignatureCert.cc) --------------------
    // The largest signature or certificate read from a seal annotation.
    static constexpr size_t kMaxSignatureBytes = 1024 * 1024;
    // Answers of CheckDigitalSign.
    static constexpr int kDigitalSignNone = -1;         // no seal, or not signed
    static constexpr int kDigitalSignGood = 0;          // verifies over the document
    static constexpr int kDigitalSignBad = 1;           // does not verify
    static constexpr int kDigitalSignUnloadable = 2;    // signature or certificate missing
    static constexpr int kDigitalSignModuleFailed = 3;  // the certificate does not decode
    // Signs the seal of annotation (a straddle part's parent) with the
    // certificate of the key in use, the PIN given to the certificate
    // component when there is one: certSignMsg over strMd5, certSignMsg6
    // over strMd6 (a certSignMsg6 of an earlier signature goes when there is
    // no strMd6 now), certContext the certificate, each signature carrying
    // the seal's SealBinding as its content identifier. A seal whose
    // signature streams were taken off (one that moved, say) is signed
    // afresh. 0; -1 not a seal; 16 no component; 18 the seal was made with
    // another key; 25 the key's certificate or signing failed, or the seal's
    // picture cannot be read; 26 the seal is not valid; 27 the certificate
    // has expired or is not valid yet; 28 signed already. Nothing is written
    // unless 0.
    int DigitalSign(PDFDoc* document, Annot* annotation, const std::u16string* pin);
    // A seal just placed, signed with the typed password (AutoCertificate);
    // the current record stays the placed seal's.
    int SignPlacedSeal(PDFDoc* document, Annot* annotation);
    // DigitalSign of seal-list entry index (from 0) with the PIN: 29 for an
    // index outside the list, -1 when the entry is no seal.
    int CertificateSign(PDFDoc* document, int index, const std::u16string& pin);
    // Signs with the PIN the person typed and shows the result (text 290
    // when signed). The PIN is checked first as the seal dialog checks it,
    // so a wrong one counts towards the key's lock and is said as there;
    // nothing is written unless the seal is signed. -1 when the annotation
    // is no seal, else 0.
    int DigitalSignAndReport(PDFDoc* document, Annot* annotation, const std::u16string& pin);
    // Whether the seal's signature verifies: cryptographically, made with the
    // certificate stored beside it, for this seal as it is now (its binding,
    // or for signatures made before there was one the older identifier),
    // over the text the document's fingerprint is now. certificate receives
    // the stored certificate. One of kDigitalSign*.
    int CheckDigitalSign(PDFDoc* document, Annot* annotation, std::string* certificate);
    // What a seal's signature is bound to, as CheckSealSignature finds it.
    enum class SignatureBinding {
        kNone,             // no content identifier was signed
        kThisSeal,         // this seal's binding as it is now
        kOlderIdentifier,  // the older, narrower identifier of this seal
        kOtherSeal,        // another seal, or this one as it was before
    };
    // The parts of a signature check, for callers that tell them apart.
    struct SealSignatureCheck {
        // kDigitalSign*: Good only when the signature verifies, signs the
        // seal's fingerprint and is bound to this seal (or by the older
        // identifier).
        int state = kDigitalSignNone;
        bool verifies = false;  // cryptographically, with the stored certificate
        bool signsFingerprint = false;
        SignatureBinding binding = SignatureBinding::kNone;
        std::string certificate;  // the stored certificate
        std::string message;      // the signature checked
        // With a binding of this seal that carries them: the digests of
        // what its protected pages drew and of what the document did on
        // opening when it was signed (see SealDrawing), for the integrity
        // check to compare with the document as it is. Empty for
        // signatures made without them.
        std::string signedDrawing;
        std::string signedActions;
    };
    // CheckDigitalSign for a record read already (record is annotation's);
    // reads nothing into the seal object and marks nothing in the document.
    SealSignatureCheck CheckSealSignature(PDFDoc* document, Annot* annotation,
                                          const SealInfo& record);
    // Checks the signature and shows the result in the certificate check
    // dialog (messages 22 and 291 when it cannot); -1 when the seal is not
    // signed, else 0.
    int VerifyDigitalSign(PDFDoc* document, Annot* annotation);
    // Shows the seal's certificate; -1 when the seal is not signed, else 0.
    int ViewCertificate(PDFDoc* document, Annot* annotation);
    // The bytes of a string, or of a stream's data; empty beyond
    // kMaxSignatureBytes.
    static std::string SealObjectBytes(Object* value);
    // What a seal's signatures were bound to before SealBinding: number, key
    // serial, seal serial and time. Still read, never written.
    static std::string SealContentIdentifier(const SealInfo& record);
    // The first line of every SealBinding text.
    static constexpr const char* kSealBindingHeader = "QuillonSealBinding/2";
    // The first line of a binding that also carries the seal's drawing and
    // actions digests (SealDrawingBinding); what follows it is a SealBinding
    // text's lines and then those two.
    static constexpr const char* kSealDrawingBindingHeader = "QuillonSealBinding/3";
    // What a seal's signatures are bound to, signed as their content
    // identifier: the record's number, unit, user, key name, key serial,
    // seal serial, time, protected pages and protection, the seal
    // annotation's rectangle and the SHA-256 digest of its picture, as the
    // canonical text docs/formats.md describes. annotation: the seal (a
    // straddle part's parent is taken). Empty when the seal's picture cannot
    // be read.
    static std::string SealBinding(Annot* annotation, const SealInfo& record);
    // The binding signatures are made with now: SealBinding's lines under
    // kSealDrawingBindingHeader, then "drawing=" and "actions=" with the
    // digests of what the seal vouches for. Empty when either is.
    static std::string SealDrawingBinding(Annot* annotation, const SealInfo& record,
                                          const SealDrawingDigests& digests);

    // ---- What a seal vouches for (TSignatureDrawing.cc) ----------------------
    // The digests of what the seal's protected pages draw and of what the
    // document does when opened, as the document stands in memory (see
    // SealDrawing). seal: the seal (a straddle part's parent is taken).
    static SealDrawingDigests DrawingDigests(PDFDoc* document, Annot* seal, const SealInfo& record);
    // Keeps them beside the seal's record (its Info dictionary's
    // SealDrawing::kInfoKey), where a seal that is never signed still carries
    // them: they catch an accident, not a forger, who can write them anew.
    // False when they cannot be made or written.
    bool StoreDrawingDigests(PDFDoc* document, Annot* seal, const SealInfo& record);
    // The digests kept beside a seal's record; false when it has none.
    static bool StoredDrawingDigests(Annot* seal, SealDrawingDigests* digests);
    // The trust store's folder (UTF-8): the setting kTrustFolderSetting,
    // else "trust" in the configuration folder.
    static constexpr const char16_t* kTrustFolderSetting = u"TrustFolder";
    static std::string TrustFolder();

    // ---- Seal positions and series seals (TSignatureSeries.cc) -------------
    // The most positions one call finds, and the longest texts it takes.
    static constexpr size_t kMaxSealPositions = 1000;
    static constexpr size_t kMaxSearchText = 1024;
    static constexpr size_t kMaxPageListText = 64 * 1024;
    // Appends to positions one entry "page@x@y" (x, y in the page's own
    // space, six decimals) per seal position. Modes 0 and 5 search text
    // forwards from firstPage, 3 and 4 backwards; 0 and 3 take the first hit,
    // 4 and 5 every hit (the hit's centre). Modes 1 and 2 read "X,Y" (digit
    // runs) from text as a point on the page as it is shown, rotation
    // included, in points (1) or in percent of the shown page (2), on pages
    // firstPage to lastPage (-1: firstPage only); points off the page are
    // left out. 0; -1 no document or nothing found; 17 firstPage not in
    // 1..page count, or for modes 1 and 2 a last page below it or beyond the
    // document.
    int FindSealPositions(PDFDoc* document, int firstPage, std::vector<std::string>& positions,
                          const std::u16string& text, int mode, int lastPage);
    // Reads one entry of FindSealPositions.
    static bool ParseSealPosition(const std::string& entry, int* page, double* x, double* y);
    // The IDS text of a page list ("3-1,5": pages 1, 2, 3 and 5): each
    // listed page's ID and "$"; pages the document does not have are left
    // out. -1 for a list longer than kMaxPageListText or an IDS text beyond
    // the record's bound. For the seal about to record them: every page is
    // given its own ID first (an edit).
    int SeriesPageIds(PDFDoc* document, const std::u16string& pageList, std::string* ids);
    // The pages of a page list as SeriesPageIds reads it, by their numbers
    // (from 1), giving no page an ID. -1 for a list longer than
    // kMaxPageListText.
    int SeriesPageNumbers(PDFDoc* document, const std::u16string& pageList,
                          std::vector<int>* pages);
    // Places the key's seal `choice` (protecting the pages of pageList, the
    // whole document when empty) with its anchor on every position that
    // FindSealPositions finds for positionText, mode and the page range.
    // 0, -1, or the code of finding, preparing or placing.
    int SeriesSignature(PDFDoc* document, int choice, int anchor, const std::u16string& pageList,
                        const std::u16string& positionText, int mode, int lastPage, int firstPage,
                        const std::u16string& password);
    // Moves seal number `number` (from 1, in the seal list) so that its
    // rectangle, of the same size, is centred on the first position
    // FindSealPositions finds for positionText and mode on the seal's own
    // page; the seal stays on its page, straddle parts stay where they are.
    // The move is recorded in the annotation ("QuillonMoves": one entry
    // [old rectangle, new rectangle, time] per move), and a signed seal
    // loses its old signature and is signed again with the PIN; when that
    // fails the seal stays where and as it was. 0; 29 no such seal; -1 no
    // position; the PIN check's code, or DigitalSign's.
    int MoveSeal(PDFDoc* document, int number, const std::u16string& positionText, int mode,
                 const std::u16string& password);
    // The seal list as XML (TSignatureSeriesXml.cc): under the root
    // Ravazuzad_OVI one element Item-i per seal (every seal for index -1,
    // else seal-list entry index) with its record's fields; every text
    // escaped. Without a document the XML declaration alone. A seal's
    // SignatureResult says whether it holds: holds(the seal annotation's
    // object number) answers with the seal check's verdict; without it, the
    // validity the record was last marked with.
    std::string SealListXml(PDFDoc* document, int index,
                            const std::function<bool(int)>& holds = {});

    // ---- Writing and placing seals (seals/place/, TSignaturePlace.cc) --------
    // Prepares the seal `choice` (a key item index, or a special kind: the
    // barcode seal when the image component is ready, the handwritten
    // signature when the handwriting component is, the full-text postil and
    // the raycode seal when it offers them; else 19) from the current
    // record, taking the
    // fingerprints the seal protects: version 10 over ids (page IDs each
    // followed by "$"; empty for the whole document) and version 6. The
    // prepared seal is kept for PlaceSeal and becomes the current record and
    // seal picture. 0, or a text number: 16 no engine, 19 no such seal, 12
    // the picture is unusable, 24 a component call failed, or the PIN
    // check's and the key's; then no seal is prepared. A prepared seal has
    // given every page its own ID (the record names pages by them): an
    // edit, which checking seals never makes.
    int PrepareSeal(PDFDoc* document, int choice, int straddle, const std::string& ids,
                    int fingerprintVerified, const std::u16string& password);
    // The same for the pages numbered in pages (from 1; empty for the whole
    // document), named by their IDs once they have them: a page chosen
    // before it had an ID gets it only with the seal. -1 for a page the
    // document does not have.
    int PrepareSealOnPages(PDFDoc* document, int choice, int straddle,
                           const std::vector<int>& pages, int fingerprintVerified,
                           const std::u16string& password);
    // Places the prepared seal (at the size SetSealZoom chose) on page
    // pageNum (1-based) with the point (x, y) at the seal's anchor (0 centre,
    // 1 to 8 see the placing table); the seal stays prepared, and the current
    // record is the placed seal's (the prepared one when it was not placed):
    // a seal annotation with its appearance, print watermark, record and
    // ChildList, and the document's seal counters. A straddle seal (prepared
    // with the straddle flag) ignores pageNum and x on upright pages: its
    // slices lie against the page edges from page 1 on, at height y, as the
    // straddle settings cut them. 0, or the result of signing the seal
    // (sign set and AutoCertificate on); 16 no engine; 12 a picture or slice
    // could not be made (nothing is left in the document); -1 no such page
    // or no prepared seal.
    int PlaceSeal(PDFDoc* document, int pageNum, int anchor, int sign, double x, double y);
    // Places the seal picture as a postil (a picture annotation without a
    // record or counters) centred on (x, y) of page pageNum. 0; -1 no such
    // page or no seal picture; 12 the picture could not be made.
    int PlacePostil(PDFDoc* document, int pageNum, double x, double y);
    // Writes the current record into the seal annotation: Info (an indirect
    // dictionary unless it is one already) gets proVersion and a new BaseInfo
    // stream. False for an annotation that is no seal or has no dictionary.
    bool WriteSealInfo(PDFDoc* document, Annot* annotation);
    // Re-creates a seal from seal data the document server returned: the
    // picture bytes are deflated RGB of pictureWidth x pictureHeight. 0, or
    // -1 when the page does not exist.
    int WriteSealAnnot(PDFDoc* document, int pageNum, int proVersion, const std::string& baseInfo,
                       std::string_view certContext, std::string_view certSignMsg,
                       std::string_view picture, int pictureHeight, int pictureWidth, double left,
                       double top, double right, double bottom);
    // The document's seal counters (catalog keys sealNum, lockedIndex,
    // PrintKeySN, Straddle) into and out of the seal object; -1 without a
    // catalog dictionary.
    int LoadDocSealState(PDFDoc* document);
    int SaveDocSealState(PDFDoc* document);

    // ---- Reading and verifying seals (TSignatureRead.cc) -------------------
    // What the last ReadSealInfo found.
    enum class SealCheck {
        kNotRead,     // no seal, or its record could not be read
        kNotChecked,  // read; not verified (not asked to, or it protects nothing)
        kValid,       // its fingerprint matches the document
        kChanged,     // its fingerprint no longer matches
        kFailed,      // the fingerprint could not be computed or compared
    };
    // True for an annotation of the seal subtype (case ignored).
    static bool IsSealAnnot(Annot* annotation);
    // True when reading the record with verification checks it against the
    // document: it protects the document in a version 3 to 10.
    static bool IsVerifiedSeal(const SealInfo& record);
    // The seal an annotation belongs to: a straddle part's parent, else the
    // annotation itself; null for an annotation that is no seal.
    static Annot* SealOf(Annot* annotation);
    // Loads the record of the seal (a straddle part's parent) into FSealInfo;
    // false when it is no seal or its record cannot be read. With verify, a
    // protecting seal is checked against its fingerprint; a change of its
    // validity is marked in the document at once (strike lines, record).
    // A seal whose fingerprint cannot be computed is invalid.
    bool ReadSealInfo(PDFDoc* document, Annot* annotation, bool verify);
    // The three steps of ReadSealInfo, for a check that only reads: the
    // record into FSealInfo (false when there is none); the stored
    // fingerprint compared with the document as it is, answered and kept in
    // FLastSealCheck (kNotChecked for a seal that protects nothing); and the
    // explicit marking a window makes afterwards (strike lines, bEffect, the
    // second digest), which changes the document.
    bool ReadSealRecord(PDFDoc* document, Annot* annotation);
    SealCheck CheckStoredFingerprint(PDFDoc* document, Annot* annotation);
    void MarkSealValidity(PDFDoc* document, Annot* annotation, bool valid);
    // Draws the seal's picture form again, with two strike lines when not
    // valid, and tells the host (OnSealModified); false when no picture form
    // is found under the appearance.
    bool RewriteSealAppearance(PDFDoc* document, Annot* annotation, bool valid);
    // Rebuilds FSealList (sealIndex order, every seal verified, numbers made
    // 0, 1, 2, ... again) unless it was built for this document and force is
    // false; the number of seals.
    int RefreshSealList(PDFDoc* document, bool force);
    int GetSealCount(PDFDoc* document);
    // The annotation of seal list entry index; null when there is none.
    Annot* SealListAnnot(PDFDoc* document, size_t index);
    // Where a seal numbered n goes in a seal list read in page order whose
    // numbers so far are numbers.
    static size_t SealListPosition(const std::vector<int>& numbers, int n);
    // "#<sealIndex> <KeyName>".
    static std::u16string SealListText(int sealIndex, const std::string& keyName);

    // ---- Deleting, graying and checking seals (TSignatureDelete.cc) -------
    // Takes the seal (a straddle part's parent) off the document with all
    // its parts, only when it is the newest seal; nothing is removed unless
    // everything can be. 0, -1, or 16, 21, 20 (not the newest) and the PIN
    // check's codes.
    int DeleteSeal(PDFDoc* document, Annot* annotation, bool skipPin,
                   const std::u16string& password);
    // The last seal of the list, with the PIN check; 29 without seals.
    int DeleteLastSeal(PDFDoc* document, const std::u16string& password);
    // Grays a valid seal and its parts; it protects nothing from then on.
    // -1 (no seal, grayed, invalid), 18 (sameKey and another key), 23.
    int DoffSeal(PDFDoc* document, Annot* annotation, bool sameKey);
    // The seal check dialog for every seal; 29 without seals.
    int CheckAllSeals(PDFDoc* document);
    // The seal check dialog for one seal.
    void ShowSealCheck(PDFDoc* document, Annot* annotation);
    // The seal dialog in withdraw mode, then DeleteSeal. 0, -1 (no seal), 18.
    int WithdrawSeal(PDFDoc* document, Annot* annotation);

    // ---- Handwriting and straddle setup (TSignatureHandwriting.cc) ---------
    // A rectangle on the screen, in screen pixels.
    struct ScreenRect {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    // The handwriting component, made afresh, asks for a handwritten
    // signature: over rect when rectMode is set and rect is given (then
    // rect's left and top receive the centre of what was written), else in
    // its own window. withKey: the result becomes a prepared seal from the
    // key (a handwritten signature, or a postil in rectangle mode) for
    // PlaceSeal; without it, it becomes the seal picture (for PlacePostil).
    // The settings the person changed in the component are kept for next
    // time. 0; -1 cancelled, the picture is unusable, or withKey without a
    // document; 16 no component or engine; 1 no key; the codes of opening
    // the key, listing its seals and preparing the seal.
    int HandWrite(PDFDoc* document, int rectMode, bool withKey, ScreenRect* rect);
    // The straddle settings in the handwriting component (its window shown
    // when showWindow is set); its result (non-zero: done), 0 without the
    // component's straddle setup.
    int StraddleSetup(PDFDoc* document, bool showWindow);

    // ---- Print events (dispatch ids 201 and 202) --------------------------
    // The largest number of copies and of listed pages a print event may ask
    // for; more prints nothing.
    static constexpr int kMaxPrintCopies = 999;
    static constexpr size_t kMaxPrintPages = 100000;
    // The pages of a print range text as the component sends it, appended
    // to pages in order. The text is a comma-text list: items split at ","
    // and at blanks, except inside an item that starts with a double quote,
    // which runs to the next lone quote ("" is a quote in it). Each item is
    // read as a number, then "-" at once, then a number (blanks and a sign
    // allowed before each number):
    // - two numbers a-b: an end outside 1..pageCount becomes 1 (a) or
    //   pageCount (b), the two are taken in either order ("5-3" is 3, 4, 5),
    //   and every page from the lower to the higher is added;
    // - one number ("7", "7-"): that page, only when it is one of 1..pageCount;
    // - no number ("abc", ""): nothing.
    // A number of too many digits counts as one beyond every page. An empty
    // text lists every page. The same page may be listed more than once
    // ("1-2,1-2" prints four pages). False, with pages as they were, when
    // pages would hold more than maxPages entries.
    static bool PrintPageRange(const std::string& text, int pageCount, std::vector<int>* pages,
                               size_t maxPages = kMaxPrintPages);
    // Who prints for the print events; without one nothing prints.
    void SetPrintHost(SealPrintHost* host) { PrintHost = host; }
    // The event's by-reference arguments, rgvarg[0] to rgvarg[2].
    void DocumentPrintBefore(VARIANT* arg0, VARIANT* arg1, VARIANT* arg2);
    // Prints the open document through the print host. When the
    // component's "PRNACS_SYSTEMCONTROL" is exactly "TRUE" it chose the
    // printer ("PRNACS_SELECTPRINTERNAME"; unknown: nothing prints), the
    // copies ("PRNACS_PRINTCOPIES", 1 to kMaxPrintCopies) and the pages
    // ("PRNACS_PRINTPAGERANGE", see PrintPageRange); otherwise the person
    // chooses them in the print dialog. The document's seals are read again,
    // verified, before they print. The result, true only when the print
    // succeeded, goes into the variant behind arg1 (VT_BOOL).
    void DocumentPrintAfter(VARIANT* arg0, VARIANT* arg1);

    // ---- IDispatch --------------------------------------------------------
    HRESULT QueryInterface(REFIID iid, void** object) override;
    // The count before the call.
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, const char16_t* const* names, std::uint32_t count,
                          LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID locale, std::uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, std::uint32_t* argError) override;

    // ---- Seams for the user interface, the host and tests -----------------
    // The dialogs; without one, dialogs are cancelled.
    void SetPresenter(SealPresenter* presenter) { Presenter = presenter; }
    // The pause between tries to open a key.
    void SetKeyPause(std::function<void(int milliseconds)> pause) {
        keys_.SetPause(std::move(pause));
    }
    // The folder of the PIN cache (the private temporary folder when empty).
    void SetPinCacheFolder(std::string folder) { keys_.SetPinCacheFolder(std::move(folder)); }
    // The picture step of placing a seal: one slice of the seal picture
    // (the whole picture for a single seal or a postil) dated and turned by
    // rotation into RGB bytes; DrawSealDate when empty. False fails the seal.
    void SetSealPictureStep(PictureStep step) { SealPictureStep = std::move(step); }
    // What the host hears of seals placed, deleted, and found valid or not.
    void SetOnSealAdded(std::function<void(int sealIndex)> added) {
        OnSealAdded = std::move(added);
    }
    void SetOnSealDeleted(std::function<void(int sealIndex)> deleted) {
        OnSealDeleted = std::move(deleted);
    }
    void SetOnSealModified(std::function<void(int sealIndex, int valid)> modified) {
        OnSealModified = std::move(modified);
    }
    // Who decides, when reading seals marks them (strike lines, the record's
    // validity, the seal-changed event), whether each seal of the document
    // holds: seal annotation object numbers and the answer. Without one, or
    // for a seal it does not name, a seal holds when its stored fingerprint
    // matches. The answer is asked once for the document as it stands and
    // kept until the person edits or saves it.
    using SealJudge = std::function<std::unordered_map<int, bool>(PDFDoc* document)>;
    // Whether the document has no edit since it was opened or last saved
    // other than the marks reading its seals left (strike lines, the
    // record's validity, the seal list's numbers): those show what was found
    // and are not the person's edits, though a save writes them along.
    bool Unedited(PDFDoc* document) const;
    void SetSealJudge(SealJudge judge) {
        judge_ = std::move(judge);
        judgement_ = {};
    }

    // ---- What the seal object holds ---------------------------------------
    const Options& options() const { return options_; }
    // The options as given (LoadOptions reads them from the settings again).
    void SetOptions(const Options& options) { options_ = options; }
    // Where the key is looked for before the settings (UTF-16 path); empty
    // for the settings' place.
    const std::u16string& signatureFileName() const { return SignatureFileName; }
    void SetSignatureFileName(std::u16string fileName) { SignatureFileName = std::move(fileName); }
    // The password the seal dialog answered with, which a seal placed with
    // AutoCertificate is signed with.
    const std::u16string& password() const { return FPassword; }
    void SetPassword(std::u16string password) { FPassword = std::move(password); }
    // The current record: the seal last read, prepared or placed.
    const SealInfo& record() const { return FSealInfo; }
    // The current record becomes record (WriteSealInfo writes it).
    void SetRecord(const SealInfo& record) { FSealInfo = record; }
    // The current seal picture (shared with the prepared seal); null before
    // one was loaded or prepared.
    const std::shared_ptr<Picture>& sealPicture() const { return FSealBitmap; }
    // The document's seal counters as last read or written.
    DocSealCounters docCounters() const;
    // The seal list of the document last read: "#<sealIndex> <KeyName>" and
    // the annotation of each seal.
    const std::vector<DocumentSealEntry>& sealList() const { return FSealList; }
    // What the last ReadSealInfo found.
    SealCheck lastSealCheck() const { return FLastSealCheck; }
    // The annotation dictionaries of the seals placed in the open document
    // and not yet sent to the server, in placing order. Rebuilding the seal
    // list drops those no longer on a page; opening a document empties it.
    const std::vector<Object*>& placedSeals() const { return FPlacedSeals; }
    // After the placed seals went to the server: none is to be sent again.
    void ClearPlacedSeals() { FPlacedSeals.clear(); }
    // The load tick of the open document; 0 before the first open.
    std::int32_t documentLoadTick() const { return FDocLoadTick; }
    // The key session, for what the seal object's users read of the key
    // engine.
    const SealKeySession& keySession() const { return keys_; }
    // The image component (barcode pictures) and whether it was set up.
    SealImageComponent* imageComponent() const { return FImageComponent.get(); }
    bool imageReady() const { return FImageReady != 0; }
    // The handwriting component and whether it was set up.
    HandwritingComponent* handwriter() const { return FHandwriter.get(); }
    bool handwriterReady() const { return FHandwriterReady != 0; }
    // What the handwriting component offers besides handwriting: full-text
    // postils, the straddle setup, raycode pictures.
    bool handwriterPostil() const { return FHasFSHandWrite != 0; }
    bool handwriterStraddle() const { return FHasStraddle != 0; }
    bool handwriterRaycode() const { return FHasRaycode != 0; }
    // The cookie of the connection to the handwriting component's print
    // events; 0 without one.
    std::uint32_t printEventCookie() const { return FPrintEventCookie; }
    // The references held (see AddRef).
    std::int32_t refCount() const { return FRefCount; }

  private:
    // The picture form drawn again, as RewriteSealAppearance, untold.
    bool RedrawSealAppearance(PDFDoc* document, Annot* annotation, bool valid);
    // Tells the host that the seal of annotation turned valid or not, with
    // its place in the seal list: after the list is rebuilt when that is
    // under way, and not at all for a seal the list does not hold.
    void ReportSealModified(Annot* annotation, bool valid);

    // The state keeps the names the member files read it by.
    std::int32_t FRefCount = 1;
    std::uint32_t FPrintEventCookie = 0;
    SealPresenter* Presenter = nullptr;
    SealPrintHost* PrintHost = nullptr;
    PictureStep SealPictureStep;
    std::function<void(int sealIndex)> OnSealAdded;
    std::function<void(int sealIndex)> OnSealDeleted;
    std::function<void(int sealIndex, int valid)> OnSealModified;
    TPDFViewer* FViewer = nullptr;
    std::u16string SignatureFileName;
    std::unique_ptr<SealImageComponent> FImageComponent;
    std::unique_ptr<HandwritingComponent> FHandwriter;
    std::u16string FPassword;
    // The current seal picture; the picture type comes with the drawing
    // layer, and seal preparation fills it.
    std::shared_ptr<Picture> FSealBitmap;
    SealInfo FSealInfo;
    Options options_;
    // The load tick of the document the seal list was built for; 0 for none.
    std::int32_t FSealListDoc = 0;
    std::u16string PrintKeySN;
    std::int32_t FImageReady = 0;
    std::int32_t FHasRaycode = 0;
    std::int32_t FHandwriterReady = 0;
    std::int32_t FHasFSHandWrite = 0;
    std::uint32_t FPrintEvents = 0;
    std::int32_t FHasStraddle = 0;
    std::int32_t sealNum = 0, lockedIndex = 0, Straddle = 0;
    // Filled by reading the document's seals.
    std::vector<DocumentSealEntry> FSealList;
    // While the list is rebuilt, the seals whose validity changed (their
    // annotations and validity), told once each has its place in it.
    bool FRefreshingList = false;
    std::vector<std::pair<Object*, bool>> FModifiedWhileRefreshing;
    CDBpacket* FPacket = nullptr;
    SealCheck FLastSealCheck = SealCheck::kNotRead;
    // Annotations of seals placed since the last server save; filled by
    // placing seals. Identities only: an entry is compared, never followed,
    // unless the document of FPlacedSealsDoc is the open one.
    std::vector<Object*> FPlacedSeals;
    // The load tick of the document FPlacedSeals belongs to.
    std::int32_t FPlacedSealsDoc = 0;
    std::u16string FDocFileName;
    // The load tick of the open document; 0 before the first open.
    std::int32_t FDocLoadTick = 0;

    SealKitOptions kitOptions() const;
    // The document's seal counters into the seal object.
    void setDocCounters(const DocSealCounters& counters);
    // How this seal object places seals: its options, its picture step.
    PlacingOptions placingOptions();
    void disconnectPrintEvents();
    // What print event 202 does: prints through PrintHost as the component
    // or the person asks; true only when the print succeeded.
    bool PrintForComponent();

    std::shared_ptr<SealComponentFactory> components_;
    bool destroying_ = false;
    // The fingerprints of the document last asked about.
    FingerprintCache fingerprints_;
    // The seal key, through the key engine.
    SealKeySession keys_;
    // A document as it stands: which load of it, how many edits it has had,
    // where its newest section starts. Marks and judgements are kept for
    // one such state; none without cross-reference data.
    struct DocumentStamp {
        std::uint32_t loadTick = 0;
        int modCount = -1;
        std::int64_t startXRef = -1;
        bool operator==(const DocumentStamp&) const = default;
    };
    static std::optional<DocumentStamp> StampOf(PDFDoc* document);
    // The document state the marks of a reading reached from an unedited
    // document (see Unedited).
    DocumentStamp marks_;
    class MarksScope;
    // The seal judge and its last answer, with the document state it was
    // given for.
    SealJudge judge_;
    struct Judgement {
        DocumentStamp stamp;
        bool busy = false;
        std::unordered_map<int, bool> holds;
    } judgement_;
    // Whether judgement_ was given for the document as it stands.
    bool JudgementFresh(PDFDoc* document) const;
    void StampJudgement(PDFDoc* document);
    // Whether the seal (its annotation) holds, as the judge says, else by
    // its stored fingerprint; FLastSealCheck as CheckStoredFingerprint leaves
    // it. FSealInfo is the seal's record and stays so.
    bool SealHolds(PDFDoc* document, Annot* seal);

    // What PrepareSeal and PrepareSealOnPages do, for the pages request
    // names.
    int prepareSeal(PDFDoc* document, int choice, int straddle, SealRequest request,
                    int fingerprintVerified, const std::u16string& password);

    // The seal PrepareSeal made, which PlaceSeal places (again for each
    // position of a series); none before the first or after a failed
    // preparation.
    std::optional<PreparedSeal> prepared_;
};

}  // namespace quillon
