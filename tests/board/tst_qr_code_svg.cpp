// The poster's QR code as SVG: a well-formed image whose size is a QR code's (21 modules and 4
// more a version, with the quiet zone), one path of dark modules; nothing for a text no code can
// hold. The code itself is read back by a QR reader in the browser test of the poster.

#include <QXmlStreamReader>
#include <QtTest>

#include "board/qr_code_svg.h"

using namespace sokuho::board;

class TstQrCodeSvg : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!qrCodeSvg("x")) QSKIP("this build draws no QR codes (no libqrencode)");
    }
    void drawsTheCode_data();
    void drawsTheCode();
    void tooLongForAnyCode();
};

void TstQrCodeSvg::drawsTheCode_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("a venue address") << QByteArray("http://192.168.10.5/");
    QTest::newRow("a public name over https")
        << QByteArray("https://results.example-ski-club.jp:8443/");
    QTest::newRow("markup is data, not SVG") << QByteArray("http://a/<svg onload=alert(1)>&\"");
}

void TstQrCodeSvg::drawsTheCode() {
    QFETCH(QByteArray, text);
    const auto svg = qrCodeSvg(text);
    QVERIFY(svg);
    QXmlStreamReader xml(*svg);
    QStringList elements;
    QString viewBox;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        elements << xml.name().toString();
        if (xml.name() == QLatin1String("svg"))
            viewBox = xml.attributes().value("viewBox").toString();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(elements, (QStringList{"svg", "rect", "path"}));
    const QStringList box = viewBox.split(' ');
    QCOMPARE(box.size(), 4);
    QCOMPARE(box[2], box[3]);
    const int modules = box[2].toInt() - 8;
    QVERIFY2(modules >= 21 && modules <= 177 && (modules - 21) % 4 == 0, qPrintable(viewBox));
}

void TstQrCodeSvg::tooLongForAnyCode() {
    QVERIFY(!qrCodeSvg(QByteArray(4000, 'a')));
}

QTEST_GUILESS_MAIN(TstQrCodeSvg)
#include "tst_qr_code_svg.moc"
