/*
 * Puts together the ordered text fields of each sort of record, each with a name, header and
 * width. A list begins with a school or unit head; registers then add details and contacts, while
 * table rows end with the row's number and name.
 */
#include "survey/text_fields.h"

#include "survey/area_code.h"

namespace morvel::survey {
namespace {

using Fields = std::vector<TextField>;

// The two arguments must be different vectors, since inserting a vector's own range into itself is
// undefined.
void add(Fields& fields, const Fields& more) {
    fields.insert(fields.end(), more.begin(), more.end());
}

Fields schoolHead(const Kind& kind) {
    Fields fields{{"xxdm", "学校代码", kCodeLength}, {"xxmc", "学校名称", kNameWidth}, {"xz", "学校性质", 4}};
    if (kind.hasSeat) {
        // Stands before xxsx, so later positions differ between kinds and fields are better found
        // by name.
        fields.push_back({"xzxx", "县镇学校具体所在地", 1});
    }
    fields.push_back({"xxsx", "学校属性代码", 20});
    return fields;
}

Fields unitHead(bool withAttributes) {
    Fields fields{{"distcode", "单位代码", kCodeLength}, {"distname", "单位名称", kNameWidth}};
    if (withAttributes) {
        fields.push_back({"sxcode", "属性代码", 10});
    }
    return fields;
}

Fields contact(const TextField& head) {
    return {{"yzbm", "邮政编码", 10},
            {"xxdz", "详细地址", 80},
            {"lxdh", "电话号码", 20},
            head,
            {"tbr", "填表人", 20}};
}

Fields rowTail() {
    // Two characters are enough for bh, as the table reader allows at most 99 rows.
    return {{"bh", "编号", 2}, {"bhname", "编号名称", kNameWidth}};
}

}  // namespace

Fields schoolRegisterFields(const Kind& kind) {
    Fields fields = schoolHead(kind);
    add(fields, {{"jgdm", "机构代码", 10}, {"lb", "类别", 40}, {"bb", "办别", 20}, {"cx", "城乡", 6}});
    if (kind.hasSeat) {
        fields.push_back({"xzxxmc", "县镇学校所在地", 14});
    }
    if (kind.hasCourse) {
        // Both are 6 wide here but 1 and 2 wide in schoolRowFields(), under the same names.
        add(fields, {{"gdnz", "规定年制", 6}, {"rxnl", "规定入学年龄", 6}});
    }
    add(fields, contact({"xxxz", "学校校长", 20}));
    return fields;
}

Fields unitRegisterFields() {
    Fields fields = unitHead(true);
    const QString ordinals = "一二三四五六七八九十";
    // Flags count from 1 and the numerals from 0: flag 4 becomes sx4, 第四位, with width 3.
    for (int flag = 1; flag <= ordinals.size(); ++flag) {
        // The first three flags keep their whole picked text; the others are only "1是" or "0否".
        fields.push_back({QString("sx%1").arg(flag), QString("属性代码第%1位").arg(ordinals[flag - 1]),
                          flag <= 3 ? 20 : 3});
    }
    add(fields, contact({"dwfzr", "单位负责人", 20}));
    return fields;
}

Fields schoolRowFields(const Kind& kind, const QStringList& course) {
    Fields fields = schoolHead(kind);
    // The order is fixed here, whatever the order in course, and other names in it have no effect.
    if (course.contains("gdnz")) {
        fields.push_back({"gdnz", "规定年制", 1});
    }
    if (course.contains("rxnl")) {
        fields.push_back({"rxnl", "规定入学年龄", 2});
    }
    add(fields, rowTail());
    return fields;
}

Fields unitRowFields(bool withAttributes) {
    Fields fields = unitHead(withAttributes);
    add(fields, rowTail());
    return fields;
}

}  // namespace morvel::survey
