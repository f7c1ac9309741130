#pragma once
// The one generator of synthetic web logs, for the benchmarks and anything else that needs a
// long race without writing it out by hand.

#include <QByteArray>
#include <algorithm>

namespace sokuho::bench {

// Line `i` of a race's web log, as the timing application writes it (CP932, CR LF): per racer
// the next-starter line, the start and then a finish, or now and then a did-not-finish; the
// first half of the log is the first run, the second half the second run.
class WeblogLines {
public:
    WeblogLines(const QByteArray& hostPort, int totalLines)
        : head_("http://" + hostPort + "/zefa/pravelon.php?tcode=AL2026121501&zek="),
          racersPerRun_(std::max(1, totalLines / 6)) {}

    QByteArray line(int i) const {
        const int racer = i / 3;
        const int run = racer / racersPerRun_ % 2 + 1;
        const int bib = racer % racersPerRun_ % 999 + 1;
        const QByteArray r = QByteArray::number(run);
        QByteArray out = head_ + QByteArray::number(bib).rightJustified(3, '0');
        switch (i % 3) {
            case 0:
                out += "&status=NEXTSTN&run=" + r;
                break;
            case 1:
                out += "&status=START-" + r + "&run=" + r;
                break;
            default:
                if (racer % 17 == 3) {
                    out += "&status=DNFIN-" + r + "&run=" + r;
                } else {
                    const QByteArray time = " 1:" + QByteArray::number(10 + racer % 50) + "." +
                                            QByteArray::number(racer % 90 + 10);
                    const QByteArray clock = QByteArray::number(10 + racer / 60 % 10) + ":" +
                                             QByteArray::number(racer % 60).rightJustified(2, '0');
                    if (run == 1)
                        out += "&st1=" + time + "&st2=&ttime=" + time + "&fl=F&timeod=00:0" +
                               time.trimmed() + "&altime=" + clock +
                               ":00.0000&run=1&status=FINISH1";
                    else
                        out += "&st2=" + time + "&ttime=" + time + "&fl2=F&timeod=00:0" +
                               time.trimmed() + "&altime2=" + clock +
                               ":00.0000&run=2&status=FINISH2";
                }
        }
        return out + "\r\n";
    }

    // Whether line `i` is a next-starter line (the follower pauses 1000 ms before sending it).
    static bool isNextStarter(int i) { return i % 3 == 0; }

private:
    QByteArray head_;
    int racersPerRun_;
};

}  // namespace sokuho::bench
