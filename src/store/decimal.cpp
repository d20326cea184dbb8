/*
 * Parses, rounds, prints, multiplies and divides amounts counted in hundredths. Products and
 * quotients go through one 128-bit division that rounds and checks the range, so a large
 * intermediate value is not cut. A result that does not fit becomes an Error in roundedQuotient(),
 * while scaled() passes it on as no value.
 */
#include "store/decimal.h"

#include <algorithm>
#include <limits>

#include "store/error.h"

namespace morvel {
namespace {

__extension__ using Wide = __int128;

// Sixteen digits times 100 stay within 10^18, which 64 bits hold, so parse() needs no overflow
// check.
constexpr std::size_t kMostDigits = 16;
constexpr char kTooLarge[] = "数值过大，无法计算，请检查录入的数据。";

std::optional<Decimal> fittingQuotient(Wide dividend, Wide divisor) {
    // The division truncates, so half the divisor is added with the sign of the dividend: 250 /
    // 100 becomes 300 / 100 = 3, and -250 / 100 becomes -3. The divisor must not be 0.
    const Wide half = (dividend < 0) == (divisor < 0) ? divisor / 2 : -(divisor / 2);
    const Wide quotient = (dividend + half) / divisor;
    constexpr Wide kLargest = std::numeric_limits<std::int64_t>::max();
    if (quotient > kLargest || quotient < -kLargest) {
        return std::nullopt;
    }
    return Decimal::fromHundredths(static_cast<std::int64_t>(quotient));
}

Decimal roundedQuotient(Wide dividend, Wide divisor) {
    if (const std::optional<Decimal> quotient = fittingQuotient(dividend, divisor)) {
        return *quotient;
    }
    throw Error(kTooLarge);
}

bool allDigits(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void Decimal::tooLarge() {
    throw Error(kTooLarge);
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    constexpr std::string_view kBlank(" \0", 2);
    const std::size_t start = text.find_first_not_of(kBlank);
    if (start == std::string_view::npos) {
        return Decimal();
    }
    text = text.substr(start, text.find_last_not_of(kBlank) + 1 - start);
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') {
        text.remove_prefix(1);
    }
    const std::string_view whole = text.substr(0, text.find('.'));
    // Without a point the start would lie one past the end, where substr() throws; the clamp gives
    // an empty fraction.
    const std::string_view fraction = text.substr(std::min(whole.size() + 1, text.size()));
    if ((whole.empty() && fraction.empty()) || whole.size() > kMostDigits || !allDigits(whole) ||
        !allDigits(fraction)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char digit : whole) {
        value = value * 10 + (digit - '0');
    }
    const auto place = [&](std::size_t i) { return i < fraction.size() ? fraction[i] - '0' : 0; };
    // The third decimal alone decides the rounding, and a carry passes upward: 1.995 gives 100 +
    // 90 + 9 + 1 = 200. The sign comes after, so -1.995 gives -2.00.
    value = value * 100 + place(0) * 10 + place(1) + (place(2) >= 5 ? 1 : 0);
    return fromHundredths(negative ? -value : value);
}

std::optional<Decimal> Decimal::parse(QStringView text) {
    const QByteArray bytes = text.toLatin1();
    return parse(std::string_view(bytes.constData(), bytes.size()));
}

Decimal Decimal::rounded(int decimals) const {
    if (decimals >= 2) {
        return *this;
    }
    const int step = decimals == 1 ? 10 : 100;
    return fromHundredths(roundedQuotient(hundredths_, step).hundredths_ * step);
}

QString Decimal::toString() const {
    if (isWhole()) {
        return QString::number(whole());
    }
    return toString(hundredths_ % 10 == 0 ? 1 : 2);
}

QString Decimal::toString(int decimals) const {
    const std::int64_t value = rounded(decimals).hundredths_;
    QString text = QString::number(std::abs(value / 100));
    if (decimals > 0) {
        const QString fraction = QString::number(std::abs(value % 100)).rightJustified(2, '0');
        text += '.' + fraction.leftJustified(decimals, '0', true);
    }
    // The sign is taken from the count, as -50 / 100 is 0 and would lose it; an amount rounded to
    // 0 gets none.
    return value < 0 ? '-' + text : text;
}

Decimal operator*(Decimal a, Decimal b) {
    // 1.50 × 2.50 is 150 × 250 = 37500 ten-thousandths; dividing by 100 brings it back to 375
    // hundredths.
    return roundedQuotient(Wide{a.hundredths_} * b.hundredths_, 100);
}

Decimal operator/(Decimal a, Decimal b) {
    return b == 0 ? Decimal() : roundedQuotient(Wide{a.hundredths_} * 100, b.hundredths_);
}

std::optional<Decimal> Decimal::scaled(Decimal a, Decimal b, Decimal c) {
    return c == 0 ? std::nullopt : fittingQuotient(Wide{a.hundredths_} * b.hundredths_, c.hundredths_);
}

}  // namespace morvel
