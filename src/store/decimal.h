// An exact number with two decimals, held as a 64-bit count of hundredths. Rounding is half away from zero.
//
//     Decimal area = *Decimal::parse("12.5") + 3;
//     area.toString();   // "15.5"
//     area.toString(2);  // "15.50"
#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

namespace morvel {

class Decimal {
public:
    constexpr Decimal() = default;
    template <typename Whole>
    requires std::is_integral_v<Whole>
    constexpr Decimal(Whole whole) : hundredths_(static_cast<std::int64_t>(whole) * 100) {}

    static constexpr Decimal fromHundredths(std::int64_t hundredths) {
        Decimal result;
        result.hundredths_ = hundredths;
        return result;
    }

    // Blanks, a sign, at most 16 digits, a fraction (rounded to two places), blanks. All blank is 0.
    static std::optional<Decimal> parse(std::string_view text);
    static std::optional<Decimal> parse(QStringView text);

    constexpr std::int64_t hundredths() const { return hundredths_; }
    constexpr std::int64_t whole() const { return hundredths_ / 100; }  // the fraction dropped
    constexpr bool isWhole() const { return hundredths_ % 100 == 0; }

    Decimal rounded(int decimals = 0) const;

    QString toString() const;  // as few decimals as show it exactly
    QString toString(int decimals) const;

    // Each throws an Error if the result does not fit.
    constexpr Decimal& operator+=(Decimal other) { return *this = *this + other; }
    constexpr Decimal& operator-=(Decimal other) { return *this = *this - other; }
    constexpr Decimal operator-() const { return fromHundredths(-hundredths_); }
    friend constexpr Decimal operator+(Decimal a, Decimal b) {
        std::int64_t sum = 0;
        const bool overflowed = __builtin_add_overflow(a.hundredths_, b.hundredths_, &sum);
        return fitting(overflowed, sum);
    }
    friend constexpr Decimal operator-(Decimal a, Decimal b) {
        std::int64_t difference = 0;
        const bool overflowed = __builtin_sub_overflow(a.hundredths_, b.hundredths_, &difference);
        return fitting(overflowed, difference);
    }
    // Both round too. Dividing by 0 gives 0.
    friend Decimal operator*(Decimal a, Decimal b);
    friend Decimal operator/(Decimal a, Decimal b);
    // a × b ÷ c, rounded once, with no step on the way that could overflow; none if c is 0 or the result
    // does not fit.
    static std::optional<Decimal> scaled(Decimal a, Decimal b, Decimal c);
    friend constexpr auto operator<=>(const Decimal&, const Decimal&) = default;

private:
    // As the quotients, a result keeps clear of the one count of hundredths that has no negative.
    static constexpr Decimal fitting(bool overflowed, std::int64_t hundredths) {
        if (overflowed || hundredths == std::numeric_limits<std::int64_t>::min()) {
            tooLarge();
        }
        return fromHundredths(hundredths);
    }
    [[noreturn]] static void tooLarge();

    std::int64_t hundredths_ = 0;
};

}  // namespace morvel
