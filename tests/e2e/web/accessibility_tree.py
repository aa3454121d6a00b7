#!/usr/bin/python3
"""What a screen reader reads of the page, as Chromium's own accessibility tree (its DevTools
Accessibility domain) gives it: the control that has the focus after each Tab and letter, named;
the result line a live region holding the check's result; the clue memos named by their
headings.

Usage: accessibility_tree.py PAGE-FOLDER
"""

import os
import sys

sys.dont_write_bytecode = True  # nothing written next to the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gryphonet_web_e2e as e2e  # noqa: E402
from gryphonet_web_e2e import expect  # noqa: E402

NO_WORD_RESULT = "Вы правильно ввели 0 слов. Ваша оценка - плохо"


def tree(p):
    """The page's accessibility tree: [{id, parent, role, name, properties}] of the nodes not
    ignored."""
    nodes = p.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    found = []
    for n in nodes:
        if n.get("ignored"):
            continue
        found.append({
            "id": n["nodeId"], "parent": n.get("parentId"),
            "role": n.get("role", {}).get("value"),
            "name": n.get("name", {}).get("value", ""),
            "properties": {q["name"]: q["value"].get("value") for q in n.get("properties", [])},
        })
    return found


def live_setting(nodes, node):
    """The politeness of the live region the node is in, or None."""
    by_id = {n["id"]: n for n in nodes}
    while node is not None:
        if node["properties"].get("live") in ("polite", "assertive"):
            return node["properties"]["live"]
        node = by_id.get(node["parent"])
    return None


def focused(p):
    hits = [n for n in tree(p) if n["properties"].get("focused")]
    return hits[-1] if hits else None


def wait_tree_focus(p, name, role):
    p.wait_for(lambda: (focused(p) or {}).get("name") == name, f"the tree's focus on {name!r}",
               explain=lambda: f"it is on {focused(p)}")
    f = focused(p)
    expect(f["role"] == role, f"the focused {name!r} is a {f['role']}, not a {role}")


def main(p):
    p.driver.execute_cdp_cmd("Accessibility.enable", {})
    first, second = e2e.word_squares("down", 1)[:2]
    wait_tree_focus(p, e2e.cell_name(first), "textbox")

    # A letter: the advance rule's move lands on the next cell, named.
    p.type_text("г")
    wait_tree_focus(p, e2e.cell_name(second), "textbox")

    # Tab into cells never focused before, each named in the tree, to the check.
    for n in range(3, 8):
        p.key("Tab")
        wait_tree_focus(p, e2e.cell_name(e2e.word_squares("down", 1)[n - 1]), "textbox")
    p.key("Tab")
    wait_tree_focus(p, "Проверить", "button")

    # The check: the result line is a polite live region that holds the result.
    p.key("Enter")
    p.wait_for(lambda: any(n["name"] == NO_WORD_RESULT for n in tree(p)), "the result in the tree")
    nodes = tree(p)
    texts = [n for n in nodes if n["role"] == "StaticText" and n["name"] == NO_WORD_RESULT]
    expect(len(texts) == 1, f"the result is {len(texts)} texts in the tree")
    expect(live_setting(nodes, texts[0]) == "polite",
           f"the result line is not in a polite live region: {texts[0]}")

    # The clues: the panel, and its memos named by their headings.
    p.click_button("Задания")
    p.wait_focus("Кроссворд", e2e.CLUE_TITLE)
    memos = sorted(n["name"] for n in tree(p) if n["role"] == "textbox" and
                   n["properties"].get("multiline"))
    expect(memos == ["По вертикали", "По горизонтали"], f"the memos are named {memos}")
    p.key("Tab")
    wait_tree_focus(p, "По горизонтали", "textbox")
    p.screenshot("clues")


if __name__ == "__main__":
    e2e.run(main, needs=["accessibility tree"])
