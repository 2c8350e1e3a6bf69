"""The documentation as the tests read it: the code examples of the Markdown pages, so that the
examples a reader copies are the ones the tests build and run."""
import re
from pathlib import Path

PROJECT = Path(__file__).parents[1]
DOCS = PROJECT / "docs"
README = PROJECT / "README.md"
NATIVE_PAGE = DOCS / "native.md"

# A fenced block: its language and its text.
_FENCE = re.compile(r"^```(?P<language>[\w-]*)\n(?P<text>.*?)^```$", re.M | re.S)

# A named example: a fenced block right after "<!-- example: <file name> -->".
_NAMED = re.compile(r"^<!-- example: (?P<name>[\w.-]+) -->\n```[\w-]*\n(?P<text>.*?)^```$", re.M | re.S)


def blocks(page, language):
    """The texts of the fenced blocks of `page` in `language` ("pycon", "python", "c", ...)."""
    return [m["text"] for m in _FENCE.finditer(Path(page).read_text()) if m["language"] == language]


def examples(page):
    """{file name: text} of the named examples of `page`, each a complete source file."""
    found = {}
    for m in _NAMED.finditer(Path(page).read_text()):
        assert m["name"] not in found, f"two examples named {m['name']} in {page}"
        found[m["name"]] = m["text"]
    return found


def native_example(name):
    """One example of the native consumers' page, by file name."""
    return examples(NATIVE_PAGE)[name]
