/*
 * Splits trimmed tree codes into a parent prefix and a last two-character segment, and derives
 * from these the node editor's starting values.
 */
#include "masterdata/tree_codes.h"

namespace masterdata::tree {

QString prefixOf(const QString &code)
{
    const QString c = code.trimmed();
    return c.size() <= SegmentLength ? QString() : c.left(c.size() - SegmentLength);
}

QString segmentOf(const QString &code)
{
    const QString c = code.trimmed();
    return c.size() <= SegmentLength ? c : c.right(SegmentLength);
}

int levelOf(const QString &code)
{
    // Rounds up: "0102" gives 2, a three-character "010" gives 2, and '' gives 0.
    return (code.trimmed().size() + SegmentLength - 1) / SegmentLength;
}

bool mayHaveChildren(const QString &code)
{
    // With five levels of two characters, a code shorter than 10 characters may have children.
    return code.trimmed().size() < MaxCodeLength;
}

bool isValidSegment(const QString &segment)
{
    return segment.trimmed().size() == SegmentLength;
}

EditStart startEdit(EditMode mode, const Node *current)
{
    EditStart start;
    switch (mode) {
    case EditMode::AddSibling:
        // With no current node the defaults stay: no parent and an empty prefix, which makes a
        // top-level node.
        if (current) {
            start.parent = current->parent;
            start.prefix = prefixOf(current->code);
        }
        break;
    case EditMode::AddChild:
        if (current) {
            start.parent = current->id;
            start.prefix = current->code.trimmed();
        }
        break;
    case EditMode::EditNode:
        if (current) {
            start.parent = current->parent;
            start.prefix = prefixOf(current->code);
            start.segment = segmentOf(current->code);
        }
        break;
    }
    return start;
}

} // namespace masterdata::tree
