// The media area's local pieces: the private folder and its files, names from
// outside, MIME types by extension, bounded reading of picked files, bounded
// picture decoding and the JPEG re-encoder, addresses of server paths and the
// viewer's zoom rules.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "media/authenticated_fetcher.hpp"
#include "media/bounded_file.hpp"
#include "media/file_names.hpp"
#include "media/picture_decoding.hpp"
#include "media/private_folder.hpp"
#include "media/viewer_zoom.hpp"
#include "registered_test.hpp"

namespace media_files_test {

using tavrin_app::PickedFileError;
using tavrin_app::PrivateFolder;
using tavrin_app::ViewerZoom;

namespace {

// lstat examines the path itself, so a symbolic link at that place is not mistaken for the folder
// or file it points to. The result 0 on failure equals neither 0700 nor 0600, so a missing path
// makes the comparisons below fail instead of passing unnoticed.
mode_t modeOf(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
  // The mask drops the file type but keeps the set-id and sticky bits, so a mode compared with
  // 0700 must match in these bits too.
  return info.st_mode & 07777;
}

// Builds real picture files in memory, so the tests need no fixtures on disk. A non-empty comment
// is stored as a text entry in the picture, which the re-encoding test later looks for in the
// result.
QByteArray encoded(const QImage& picture, const char* format, const QByteArray& comment = {}) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!comment.isEmpty())
    writer.setText(QStringLiteral("Description"), QString::fromLatin1(comment));
  writer.write(picture);
  return bytes;
}

QImage filled(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(QColor(40, 120, 200));
  return picture;
}

// The CRC-32 that PNG requires after each chunk, computed bit by bit in its reflected form.
// Without correct sums a decoder could reject the chunk as damaged, before the claimed size
// matters.
quint32 crcOf(const QByteArray& bytes) {
  quint32 c = 0xffffffffu;
  for (const char byte : bytes) {
    // The cast comes first because char may be signed: 0x89 would otherwise widen to 0xffffff89
    // and disturb the upper 24 bits of the sum as well.
    c ^= static_cast<quint8>(byte);
    // 0u - (c & 1u) is a mask: all ones if the lowest bit is set, zero if not. The polynomial is
    // therefore applied only when a one is shifted out, without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return c ^ 0xffffffffu;
}

// PNG stores its numbers with the highest byte first, whatever the machine's own order. 4000 is
// 0x0fa0 and becomes the bytes 00 00 0f a0.
QByteArray bigEndian(quint32 value) {
  QByteArray bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += char((value >> shift) & 0xff);
  return bytes;
}

// The length counts the data alone, while the checksum covers type and data but not the length. An
// empty chunk such as IEND is thus still 12 bytes long: 4 for the length, 4 for the type, 4 for
// the sum.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
  return bigEndian(quint32(data.size())) + type + data + bigEndian(crcOf(type + data));
}

// A well-formed PNG that claims `side` × `side` pixels of RGBA and carries
// almost no data: decoding it whole would need side² × 4 bytes.
QByteArray pngBomb(quint32 side) {
  // The explicit lengths here and below are needed because the literals contain zero bytes, at
  // which a plain conversion from a C string would stop. Two sides of 4 bytes and these 5 make the
  // 13 bytes an IHDR chunk must have.
  const QByteArray header =
      bigEndian(side) + bigEndian(side) + QByteArray("\x08\x06\x00\x00\x00", 5);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
         pngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + pngChunk("IEND", {});
}

// Qt Test runs each private slot as a test of its own, and a slot with the suffix _data fills the
// rows for the slot of the same name. As Q_OBJECT stands in a source file, the generated moc file
// has to be included at the end.
class MediaFilesTest : public QObject {
  Q_OBJECT

 private slots:
  // Walks through the life of one folder, then lets two more instances share its root. The
  // instances are held by pointer where the test must end or outlast one at a chosen moment; the
  // temporary directory is declared first and so goes last.
  void privateFolderIsPrivateAndSurvivesOnlyWhileItsInstanceRuns() {
    QTemporaryDir base;
    const QString root = base.filePath(QStringLiteral("tavrin"));
    auto first = std::make_unique<PrivateFolder>(root);
    QVERIFY(first->isUsable());
    QCOMPARE(modeOf(root), mode_t{0700});
    QCOMPARE(modeOf(first->instancePath()), mode_t{0700});

    // The folder handed out has to be an existing one with its own rights checked, as the file
    // tests below create their entries directly inside it.
    const auto folder = first->newFolder();
    QVERIFY(folder);
    QCOMPARE(modeOf(*folder), mode_t{0700});
    const auto file = first->createFile(*folder, QStringLiteral("a.txt"));
    QVERIFY(file);
    QCOMPARE(modeOf(file->path), mode_t{0600});
    // Exclusive: the same name again fails, a link placed there is not followed.
    QVERIFY(!first->createFile(*folder, QStringLiteral("a.txt")));
    // The target is deliberately never created. Opening the link with plain create semantics would
    // make the file "elsewhere" outside the folder, which the check after the refused call would
    // reveal.
    const QString target = base.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QFile::link(target, *folder + QStringLiteral("/link")));
    QVERIFY(!first->createFile(*folder, QStringLiteral("link")));
    QVERIFY(!QFile::exists(target));
    // Names that would leave the folder are refused outright.
    for (const auto& name : {QStringLiteral("../x"), QStringLiteral(".."), QString()}) {
      // A null name is among the refused ones: joined to the folder it would denote the folder
      // itself.
      QVERIFY2(!first->createFile(*folder, name), qPrintable(name));
    }
    // The name is harmless here, but the folder is the parent of the root. The folder argument
    // must therefore be checked as well as the name.
    QVERIFY(!first->createFile(base.path(), QStringLiteral("x")));

    // Temporary files get unguessable names of their own.
    const auto one = first->createTemporaryFile(QStringLiteral(".m4a"));
    const auto two = first->createTemporaryFile(QStringLiteral(".m4a"));
    QVERIFY(one && two);
    QVERIFY(one->path != two->path);
    // The 32 characters include the suffix ".m4a", which leaves at least 28 for the part that
    // varies.
    QVERIFY(QFileInfo(one->path).fileName().size() >= 32);
    QCOMPARE(modeOf(one->path), mode_t{0600});

    // A second instance keeps the first one's files; after the first has
    // gone, the next start removes them.
    const QString firstInstance = first->instancePath();
    // The first instance is still alive at this point, so starting the second must not clear its
    // files away. The check on file->path below depends on this order.
    auto second = std::make_unique<PrivateFolder>(root);
    QVERIFY(second->isUsable());
    QVERIFY(second->instancePath() != firstInstance);
    QVERIFY(QFile::exists(file->path));
    first.reset();
    // Constructed only after the first instance has been released, so its start finds one
    // abandoned folder and one in use. It must tell them apart: the first goes, the second stays.
    PrivateFolder third(root);
    QVERIFY(!QFileInfo::exists(firstInstance));
    QVERIFY(QFileInfo::exists(second->instancePath()));
  }

  void privateFolderRefusesARootThatIsNotItsOwnFolder() {
    QTemporaryDir base;
    const QString elsewhere = base.filePath(QStringLiteral("elsewhere"));
    // The link's target is a real folder, so the refusal that follows is due to the link and not
    // to a missing target.
    QVERIFY(QDir().mkdir(elsewhere));
    const QString link = base.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(elsewhere, link));
    QVERIFY(!PrivateFolder(link).isUsable());
    // An existing folder with loose rights is tightened.
    const QString loose = base.filePath(QStringLiteral("loose"));
    // The rights mkdir gives depend on the umask, so chmod sets 0755 explicitly. Otherwise the
    // folder might already be 0700 and the tightening would go untested.
    QVERIFY(QDir().mkdir(loose));
    ::chmod(QFile::encodeName(loose).constData(), 0755);
    QVERIFY(PrivateFolder(loose).isUsable());
    QCOMPARE(modeOf(loose), mode_t{0700});
    // A new account's cache folder may not exist yet.
    const QString fresh = base.filePath(QStringLiteral("noch/nicht/da"));
    // Two parent folders are missing as well, so creating just the last level would not be enough.
    // The rights are checked for the last level only.
    QVERIFY(PrivateFolder(fresh).isUsable());
    QCOMPARE(modeOf(fresh), mode_t{0700});
  }

  void safeNamesStayInTheirFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "Angebot.pdf"
                           << "Angebot.pdf";
    // Two rules act in turn: only the last path component remains, ".bashrc", and then its leading
    // dot goes, so the saved file is not hidden.
    QTest::newRow("traversal") << "../../.bashrc"
                               << "bashrc";
    QTest::newRow("folder") << "a/b"
                            << "b";
    // Backslashes separate folders too, although on Linux they are ordinary characters in a file
    // name.
    QTest::newRow("backslashes") << "..\\..\\boot.ini"
                                 << "boot.ini";
    QTest::newRow("dots only") << ".."
                               << "Anhang";
    // What follows the last slash is empty, so the fallback name applies; the folder's name "a" is
    // not used in its place.
    QTest::newRow("trailing slash") << "a/"
                                    << "Anhang";
    QTest::newRow("empty") << ""
                           << "Anhang";
    // Control characters are removed, not replaced, so "Rech\nnung" closes up to "Rechnung".
    QTest::newRow("line breaks") << "Rech\nnung\r.pdf"
                                 << "Rechnung.pdf";
    // U+202E makes the text after it display from right to left and can disguise the real
    // extension, so it is taken out while the extension stays as it is.
    QTest::newRow("direction override") << QString::fromUtf8("gpj\u202e.exe") << "gpj.exe";
    // Making a name safe does not change its type. Recognising such a file as a program is left to
    // looksExecutable, whose first row covers the same name.
    QTest::newRow("desktop entry keeps its name") << "x.desktop"
                                                  << "x.desktop";
  }
  void safeNamesStayInTheirFolder() {
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(tavrin_app::safeFileName(name, QStringLiteral("Anhang")), safe);
  }

  // The name has 404 characters before shortening. The bound counts UTF-8 bytes, not characters,
  // and the cut has to fall in the stem: with four bytes for ".pdf", at most 196 of the letters
  // can remain.
  void longNamesKeepTheirExtension() {
    const QString safe =
        tavrin_app::safeFileName(QString(400, QLatin1Char('a')) + ".pdf", "Anhang");
    QVERIFY(safe.toUtf8().size() <= 200);
    QVERIFY(safe.endsWith(QLatin1String(".pdf")));
  }

  void mimeTypesComeFromTheExtensionOnly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::newRow("pdf") << "/tmp/Angebot.pdf"
                         << "application/pdf";
    QTest::newRow("upper case") << "FOTO.JPG"
                                << "image/jpeg";
    // Only the part after the last dot is looked up, so this is gzip and not the compressed tar
    // type that matching on ".tar.gz" would give.
    QTest::newRow("last dot counts") << "a.tar.gz"
                                     << "application/gzip";
    // The dot belongs to a folder, so the search for an extension must not reach back past the
    // last slash.
    QTest::newRow("dot in a folder") << "/home/a.b/datei"
                                     << "application/octet-stream";
    // MIME databases also know some whole names, such as "core" and "Makefile". With no extension,
    // these must still yield the general type.
    QTest::newRow("core") << "core"
                          << "application/octet-stream";
    QTest::newRow("makefile") << "Makefile"
                              << "application/octet-stream";
    QTest::newRow("unknown extension") << "daten.zzqx"
                                       << "application/octet-stream";
    QTest::newRow("empty extension") << "datei."
                                     << "application/octet-stream";
  }
  void mimeTypesComeFromTheExtensionOnly() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    QCOMPARE(tavrin_app::mimeTypeForName(name), type);
  }

  void programsAreRecognised_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("runs");
    QTest::newRow("desktop entry") << "x.desktop" << QByteArray("[Desktop Entry]\n") << true;
    QTest::newRow("shell script by name") << "install.sh" << QByteArray("echo") << true;
    // Name and content each suffice: a harmless extension does not outweigh a "#!" at the start,
    // and in the row above the extension alone decides.
    QTest::newRow("script by content")
        << "notiz.txt" << QByteArray("#!/bin/sh\nrm -rf ~\n") << true;
    // The literal is split because a hex escape takes in every hex digit that follows; written in
    // one piece, the E of ELF would become part of the escape.
    QTest::newRow("ELF without extension") << "programm"
                                           << QByteArray(
                                                  "\x7f"
                                                  "ELF\x02\x01")
                                           << true;
    QTest::newRow("python") << "tool.py" << QByteArray("print(1)") << true;
    QTest::newRow("pdf") << "a.pdf" << QByteArray("%PDF-1.4") << false;
    QTest::newRow("picture") << "a.png" << QByteArray("\x89PNG") << false;
    QTest::newRow("text") << "a.txt" << QByteArray("Hallo") << false;
  }
  void programsAreRecognised() {
    QFETCH(QString, name);
    QFETCH(QByteArray, head);
    QFETCH(bool, runs);
    QCOMPARE(tavrin_app::looksExecutable(name, head), runs);
  }

  void pickedFilesAreReadWithABound() {
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small"));
    QFile file(small);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    // The bound is inclusive: five bytes pass with a limit of 5 and are too large with a limit of
    // 4. A successful read holds the bytes, a failed one the error, and std::get throws if the
    // other alternative is present.
    auto read = tavrin_app::readPickedFile(small, 5);
    QVERIFY(std::holds_alternative<QByteArray>(read));
    QCOMPARE(std::get<QByteArray>(read), QByteArray("12345"));
    read = tavrin_app::readPickedFile(small, 4);
    QCOMPARE(std::get<PickedFileError>(read), PickedFileError::TooLarge);
    // A FIFO without a writer, a device without end, a folder: refused at once.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // A reader that opened it that way would hang the test instead of failing it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(std::get<PickedFileError>(tavrin_app::readPickedFile(fifo, 100)),
             PickedFileError::NotRegular);
    // A device like this reports no useful size and never reaches its end, so a check of the size
    // alone would not stop the read.
    QCOMPARE(
        std::get<PickedFileError>(tavrin_app::readPickedFile(QStringLiteral("/dev/zero"), 100)),
        PickedFileError::NotRegular);
    QCOMPARE(std::get<PickedFileError>(tavrin_app::readPickedFile(dir.path(), 100)),
             PickedFileError::NotRegular);
    // A missing file is reported differently from one of the wrong kind, so callers can tell the
    // two cases apart.
    QCOMPARE(std::get<PickedFileError>(tavrin_app::readPickedFile(dir.filePath("none"), 100)),
             PickedFileError::Unreadable);
  }

  // The limits work on different things: maxSize bounds the picture that comes out, the allocation
  // limit the memory used on the way. For 400 × 200 the width decides, 100 / 400, giving 100 × 50;
  // for 300 × 600 the height does, 100 / 600, giving 50 × 100.
  void decodingIsBounded() {
    const tavrin_app::DecodeLimits limits{.maxSize = QSize(100, 100), .allocationLimitMb = 64};
    // Larger pictures arrive reduced, aspect kept; smaller ones unchanged.
    QCOMPARE(tavrin_app::decodePictureBytes(encoded(filled(400, 200), "jpeg"), limits).size(),
             QSize(100, 50));
    QCOMPARE(tavrin_app::decodePictureBytes(encoded(filled(300, 600), "png"), limits).size(),
             QSize(50, 100));
    QCOMPARE(tavrin_app::decodePictureBytes(encoded(filled(40, 20), "png"), limits).size(),
             QSize(40, 20));
    // Not a picture, or a picture beyond the allocation limit: nothing.
    QVERIFY(tavrin_app::decodePictureBytes("Hallo", limits).isNull());
    QVERIFY(tavrin_app::decodePictureBytes({}, limits).isNull());
    // The header claims 60000² × 4 bytes, about 13 GiB, against a limit of 64 MiB, so the refusal
    // must come from the header rather than from an attempt to decode.
    QVERIFY(tavrin_app::decodePictureBytes(pngBomb(60000), limits).isNull());
    // Within the pixel bound but past the allocation limit (4000² × 4 bytes
    // = 61 MiB against 16): refused by the reader before it allocates.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("allocation limit")));
    // With 5000 as the largest side, 4000 needs no reduction, so only the memory limit can refuse
    // it. QTest also fails the test if the announced warning never appears, which ties the refusal
    // to the reader's own check.
    QVERIFY(tavrin_app::decodePictureBytes(pngBomb(4000),
                                           {.maxSize = QSize(5000, 5000), .allocationLimitMb = 16})
                .isNull());
  }

  // The longer side is brought to 1024 and the other follows, rounded: 2000 × 1024 / 3000 = 682.67
  // becomes 683, and 1000 × 1024 / 2048 is exactly 500. A picture already within the bound keeps
  // its size.
  void downscaledJpegFitsNeverEnlargesAndDropsMetadata_data() {
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("result");
    QTest::newRow("landscape") << QSize(3000, 2000) << QSize(1024, 683);
    QTest::newRow("portrait") << QSize(1000, 2048) << QSize(500, 1024);
    QTest::newRow("small stays") << QSize(600, 400) << QSize(600, 400);
  }
  void downscaledJpegFitsNeverEnlargesAndDropsMetadata() {
    QFETCH(QSize, source);
    QFETCH(QSize, result);
    // The source carries a text entry, so its absence from the result below shows that metadata
    // was dropped and not merely never there.
    const QByteArray png = encoded(filled(source.width(), source.height()), "png", "geheim");
    const auto jpeg = tavrin_app::downscaledJPEG(png, 1024, 0.8);
    QVERIFY(jpeg);
    QVERIFY(jpeg->startsWith("\xff\xd8"));
    QBuffer buffer;
    buffer.setData(*jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), result);
    // Searching the raw bytes finds the text in any segment where it stands uncompressed, even one
    // the reader would not list among its text keys.
    QVERIFY(!jpeg->contains("geheim"));
    QVERIFY(reader.textKeys().isEmpty());
  }

  void downscaledJpegRefusesWhatIsNoPicture() {
    QVERIFY(!tavrin_app::downscaledJPEG("kein Bild", 1024, 0.8));
    QVERIFY(!tavrin_app::downscaledJPEG(pngBomb(60000), 1024, 0.8));
  }

  void attachmentAddresses_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("address");  // empty: none
    const QString base = QStringLiteral("https://chat.example");
    // A null path and an empty one are treated alike: neither gives an address, and the base alone
    // is not returned.
    QTest::newRow("absent") << base << QString() << QString();
    QTest::newRow("empty") << base << QString("") << QString();
    QTest::newRow("https unchanged") << "https://other"
                                     << "https://cdn.example/a.png"
                                     << "https://cdn.example/a.png";
    QTest::newRow("http unchanged") << base << "http://cdn.example/a.png"
                                    << "http://cdn.example/a.png";
    // The path begins with "http" but has no scheme. The row expects no address, so in particular
    // it is not joined to the base as "files/a.png" is.
    QTest::newRow("httpdocs is taken as it is") << base << "httpdocs/a.png" << QString();
    // This row and the next two pair the slashes differently and expect the same address: exactly
    // one slash at the joint.
    QTest::newRow("base slash, relative path") << "https://chat.example/"
                                               << "files/a.png"
                                               << "https://chat.example/files/a.png";
    QTest::newRow("no slash, leading slash") << base << "/files/a.png"
                                             << "https://chat.example/files/a.png";
    QTest::newRow("neither slash") << base << "files/a.png"
                                   << "https://chat.example/files/a.png";
    // Only one trailing slash of the base is dropped before the joint adds its own, so two remain.
    // Stripping all of them would change this result.
    QTest::newRow("double slash loses one") << "https://chat.example//"
                                            << "files/a.png"
                                            << "https://chat.example//files/a.png";
    QTest::newRow("base with a folder") << "https://chat.example:8443/tavrin"
                                        << "/f.png"
                                        << "https://chat.example:8443/tavrin/f.png";
  }
  void attachmentAddresses() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, address);
    const auto url = tavrin_app::attachmentUrl(base, path);
    // No address is turned into a null string, which QCOMPARE treats as equal to an empty one, so
    // the rows need no separate column for it.
    QCOMPARE(url ? url->toString() : QString(), address);
  }

  // Scheme, host and port must all agree. Host names ignore case and 443 is the default port of
  // https, so the first pair matches; the last pair shows that a host merely beginning with the
  // expected name does not.
  void origins() {
    const QUrl origin(QStringLiteral("https://chat.example"));
    QVERIFY(tavrin_app::sameOrigin(origin, QUrl(QStringLiteral("https://CHAT.example:443/x"))));
    QVERIFY(!tavrin_app::sameOrigin(origin, QUrl(QStringLiteral("http://chat.example/x"))));
    QVERIFY(!tavrin_app::sameOrigin(origin, QUrl(QStringLiteral("https://chat.example:8443/x"))));
    QVERIFY(!tavrin_app::sameOrigin(origin, QUrl(QStringLiteral("https://evil.example/x"))));
    QVERIFY(!tavrin_app::sameOrigin(origin, QUrl(QStringLiteral("https://chat.example.evil/x"))));
  }

  // One object runs through the whole sequence, so each step starts from the zoom and offset the
  // previous one left. Inserting or moving a step changes what the later checks see.
  void viewerZoomClampsSnapsAndToggles() {
    ViewerZoom zoom;
    // At 1× a drag moves nothing.
    zoom.dragChanged(QPointF(40, 30));
    QCOMPARE(zoom.offset(), QPointF());
    // A pinch sets its own factor, within 1 to 6.
    zoom.pinchChanged(0.5);
    QCOMPARE(zoom.zoom(), 1.0);
    zoom.pinchChanged(9.0);
    QCOMPARE(zoom.zoom(), 6.0);
    zoom.pinchEnded();
    QCOMPARE(zoom.zoom(), 6.0);
    // A new pinch starts from its own 1×, not from what the last one left.
    zoom.pinchChanged(2.0);
    // If the new pinch multiplied the 6 left by the last one, the result would be 12, clamped to
    // 6, and not 2.
    QCOMPARE(zoom.zoom(), 2.0);
    // Drags replace the offset rather than adding to it.
    zoom.dragChanged(QPointF(40, 30));
    zoom.dragChanged(QPointF(10, -5));
    // Adding the two drags would give (50, 25); a drag reports its whole distance so far, so only
    // the latest value counts.
    QCOMPARE(zoom.offset(), QPointF(10, -5));
    zoom.dragEnded();
    QCOMPARE(zoom.offset(), QPointF(10, -5));
    // Ending at 1.05 keeps zoom and offset; below snaps back and recentres.
    zoom.pinchChanged(1.05);
    zoom.pinchEnded();
    QCOMPARE(zoom.zoom(), 1.05);
    QCOMPARE(zoom.offset(), QPointF(10, -5));
    zoom.pinchChanged(1.04);
    zoom.pinchEnded();
    QCOMPARE(zoom.zoom(), 1.0);
    QCOMPARE(zoom.offset(), QPointF());
    // The snap back is marked as animated, so the view can tell it from following the fingers
    // directly.
    QVERIFY(zoom.animated());
    // Double click: 1× → 2.5×, above 1× → 1×, both recentred.
    zoom.doubleClicked();
    // The snap above left the zoom at 1×, which is why this double click enlarges and the next one
    // resets.
    QCOMPARE(zoom.zoom(), 2.5);
    zoom.dragChanged(QPointF(5, 5));
    zoom.doubleClicked();
    QCOMPARE(zoom.zoom(), 1.0);
    QCOMPARE(zoom.offset(), QPointF());
    // The wheel zooms in steps within the same bounds; back out it recentres.
    zoom.wheel(120);
    QCOMPARE(zoom.zoom(), ViewerZoom::kWheelStep);
    zoom.dragChanged(QPointF(7, 7));
    // Twenty more steps are enough to reach the upper bound, and those beyond it must have no
    // effect. The same number in the other direction then has to arrive at exactly 1.
    for (int i = 0; i < 20; ++i) zoom.wheel(120);
    QCOMPARE(zoom.zoom(), 6.0);
    for (int i = 0; i < 20; ++i) zoom.wheel(-120);
    QCOMPARE(zoom.zoom(), 1.0);
    QCOMPARE(zoom.offset(), QPointF());
  }
};

}  // namespace

TAVRIN_TEST_GUILESS_MAIN(MediaFilesTest)

}  // namespace media_files_test

#include "media_files_test.moc"
