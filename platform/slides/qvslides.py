# Builds a presentation from a template in a LibreOffice started by the
# program (it connects through the pipe the job names); after a failure it
# asks that LibreOffice to end, after a success the program ends it (the
# documents are left open: LibreOffice goes with them).
#
#   python3 qvslides.py JOB.json
#
# The job (written by platform/slides): the working copy to open ("work":
# the template or the presentation appended to), the template ("template"),
# whether the working copy is the template ("fromTemplate": its slides after
# the first go first), whether the template's own first slide goes at the
# end ("dropFirst"), the slides to add and the file to write ("output"),
# saved with the filter "filter". Each slide is a copy of a template slide
# ("templateSlide", from 1) added at the end: a text box whose alternative
# text is "transcript title" or "transcript text" (any case) gets "title"
# or "text" when the slide has one; the media object links "video" in its
# place and size, set to play when the slide is shown, or goes when there
# is none; pictures go.
#
# Exit status 0 when the output was written; otherwise 1, with the reason
# on standard error.
import json
import os
import sys
import time

import uno
from com.sun.star.beans import NamedValue, PropertyValue

READONLY = 16
TEXT_SHAPES = ("com.sun.star.drawing.TextShape", "com.sun.star.drawing.CustomShape",
               "com.sun.star.drawing.RectangleShape", "com.sun.star.presentation.TitleTextShape",
               "com.sun.star.presentation.OutlinerShape", "com.sun.star.presentation.SubtitleShape")
MEDIA_SHAPES = ("com.sun.star.drawing.MediaShape", "com.sun.star.presentation.MediaShape")
PICTURE_SHAPES = ("com.sun.star.drawing.GraphicObjectShape", "com.sun.star.presentation.GraphicObjectShape")
# Properties a copied shape does not take over: its place in the order, its
# geometry (set on its own) and the media and pictures it would share.
NOT_COPIED = {"ZOrder", "Transformation", "MediaURL", "PrivateStream", "PrivateTempFileURL", "Graphic",
              "FallbackGraphic", "ShapeUserDefinedAttributes", "AnimationPath", "Position", "Size"}


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def named(name, value):
    v = NamedValue()
    v.Name = name
    v.Value = value
    return v


def constant(name):
    return uno.getConstantByName(name)


def connect(pipe, deadline):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    while True:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except Exception:
            if time.monotonic() >= deadline:
                raise
            time.sleep(0.02)


def load(desktop, path):
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0,
                                       (prop("Hidden", True), prop("ReadOnly", False)))
    if doc is None:
        raise RuntimeError("LibreOffice cannot open %s" % path)
    return doc


def alternative_text(shape):
    # PowerPoint's alternative text arrives as the description (or, from
    # some files, the title).
    for name in ("Description", "Title"):
        try:
            text = getattr(shape, name)
        except Exception:
            text = ""
        if text:
            return text.strip()
    return ""


def box_role(shape):
    if shape.ShapeType not in TEXT_SHAPES:
        return None
    text = alternative_text(shape)
    if not text:
        # LibreOffice's 97-2003 export keeps no alternative text: a box
        # without any is known by its own text, which the template's boxes
        # say too.
        try:
            text = shape.String.strip()
        except Exception:
            text = ""
    text = text.lower()
    if text in ("transcript title", "transcript text"):
        return text
    return None


def copy_properties(source, shape, kind, known):
    # The names a shape of its kind may take, asked once a kind (known).
    names = known.get(kind)
    if names is None:
        names = tuple(p.Name for p in source.PropertySetInfo.Properties
                      if not p.Attributes & READONLY and p.Name not in NOT_COPIED)
        known[kind] = names
    # Only what the shape sets itself: the rest the new shape has already.
    try:
        states = source.getPropertyStates(names)
        direct = uno.Enum("com.sun.star.beans.PropertyState", "DIRECT_VALUE")
        names = tuple(name for name, state in zip(names, states) if state == direct)
    except Exception:
        pass  # no states to be had: everything is copied
    values = source.getPropertyValues(names)
    try:
        # One call for all, as a remote call each would take seconds a slide.
        shape.setPropertyValues(names, values)
    except Exception:
        for name, value in zip(names, values):
            try:
                shape.setPropertyValue(name, value)
            except Exception:
                pass  # a property the new shape refuses keeps its default


# The look of a box's text, kept by its words rather than by the box.
TEXT_LOOK = ("CharHeight", "CharWeight", "CharPosture", "CharFontName", "CharFontFamily", "CharColor",
             "CharUnderline", "ParaAdjust")


def copy_text_look(source, shape):
    # The look of the source's first run of text, given to all of the
    # copy's text (the template's boxes have one look each): read by a
    # cursor at its start, one object where the paragraph and run
    # enumerations take four.
    cursor = source.createTextCursor()
    cursor.gotoStart(False)
    shape.setPropertyValues(TEXT_LOOK, cursor.getPropertyValues(TEXT_LOOK))


def copy_shape(doc, source, page, known):
    kind = source.ShapeType
    shape = doc.createInstance(kind)
    page.add(shape)
    copy_properties(source, shape, kind, known)
    shape.Position = source.Position
    shape.Size = source.Size
    if kind in TEXT_SHAPES:
        try:
            shape.String = source.String
            copy_text_look(source, shape)
        except Exception:
            pass  # the words without their look
    return shape


def copy_template_slide(doc, template, number):
    # A slide of another document, shape by shape, at the end; with its
    # shapes in their order.
    pages = doc.DrawPages
    source = template.DrawPages.getByIndex(number - 1)
    page = pages.insertNewByIndex(pages.Count - 1)
    known = {}
    shapes = [copy_shape(doc, source.getByIndex(i), page, known) for i in range(source.Count)]
    return page, shapes


def play_on_entry(smgr, ctx, page, shape):
    # The media starts with the slide: a play command after the previous
    # effect in the slide's main sequence.
    types = "com.sun.star.presentation.EffectNodeType."
    root = page.AnimationNode
    root.UserData = (named("node-type", constant(types + "TIMING_ROOT")),)
    sequence = None
    children = root.createEnumeration()
    while children.hasMoreElements():
        child = children.nextElement()
        for data in child.UserData:
            if data.Name == "node-type" and data.Value == constant(types + "MAIN_SEQUENCE"):
                sequence = child
    if sequence is None:
        sequence = smgr.createInstanceWithContext("com.sun.star.animations.SequenceTimeContainer", ctx)
        sequence.UserData = (named("node-type", constant(types + "MAIN_SEQUENCE")),)
        root.appendChild(sequence)
    outer = smgr.createInstanceWithContext("com.sun.star.animations.ParallelTimeContainer", ctx)
    outer.Begin = 0.0
    inner = smgr.createInstanceWithContext("com.sun.star.animations.ParallelTimeContainer", ctx)
    inner.Begin = 0.0
    command = smgr.createInstanceWithContext("com.sun.star.animations.Command", ctx)
    command.Command = constant("com.sun.star.presentation.EffectCommands.PLAY")
    command.Target = shape
    command.Begin = 0.0
    command.UserData = (named("node-type", constant(types + "AFTER_PREVIOUS")),
                        named("preset-class", constant("com.sun.star.presentation.EffectPresetClass.MEDIACALL")),
                        named("preset-id", "ooo-media-start"))
    inner.appendChild(command)
    outer.appendChild(inner)
    sequence.appendChild(outer)


def prepare(smgr, ctx, original, shapes=None):
    # The roles of an original slide's shapes, by their place, found once:
    # each duplicate has the same shapes in the same order, so filling one
    # takes a few calls (a remote call is milliseconds, one that hands back
    # an object several). Pictures go from the original; its media object is
    # set to play when the slide is shown there, and the duplicates take that
    # with them. shapes: the original's shapes in their order, when known.
    # Returns the roles by place and the original's own shapes by role.
    if shapes is None:
        shapes = [original.getByIndex(i) for i in range(original.Count)]
    kept = []
    for shape in shapes:
        if shape.ShapeType in PICTURE_SHAPES:
            original.remove(shape)
        else:
            kept.append(shape)
    roles = {"transcript title": [], "transcript text": [], "media": []}
    own = {"transcript title": [], "transcript text": [], "media": []}
    # The shapes left keep their order: the i-th is the original's i-th.
    for i, shape in enumerate(kept):
        if shape.ShapeType in MEDIA_SHAPES:
            role = "media"
            play_on_entry(smgr, ctx, original, shape)
        else:
            role = box_role(shape)
        if role is not None:
            roles[role].append(i)
            own[role].append(shape)
    return roles, own


def children(node):
    try:
        items = node.createEnumeration()
    except Exception:
        return []
    found = []
    while items.hasMoreElements():
        found.append(items.nextElement())
    return found


def targets(node, shape):
    try:
        if node.Target == shape:
            return True
    except Exception:
        pass
    return any(targets(child, shape) for child in children(node))


def remove_effects(page, shape):
    # The effects that name a shape go with it, or the slide's timing would
    # name a shape no longer there.
    for sequence in children(page.AnimationNode):
        for effect in children(sequence):
            if targets(effect, shape):
                sequence.removeChild(effect)


def fill(page, slide, roles):
    # The clip's video takes the media object's place and size: the object
    # links it instead of the template's placeholder. Without a video the
    # object goes (last, so that the places above stay right).
    for role, key in (("transcript title", "title"), ("transcript text", "text")):
        if slide.get(key) is not None:
            for i in roles[role]:
                page.getByIndex(i).String = slide[key]
    video = slide.get("video")
    for i in sorted(roles["media"], reverse=True):
        shape = page.getByIndex(i)
        if video:
            shape.MediaURL = uno.systemPathToFileUrl(video)
        else:
            remove_effects(page, shape)
            page.remove(shape)


def complete(slide):
    # A slide that fills every role: a copy of the original filled in place
    # is then the same as the original's copy filled.
    return slide.get("title") is not None and slide.get("text") is not None and bool(slide.get("video"))


def fill_in_place(own, slide):
    # The original's own shapes take the slide's words and clip.
    for role, key in (("transcript title", "title"), ("transcript text", "text")):
        for shape in own[role]:
            shape.String = slide[key]
    for shape in own["media"]:
        shape.MediaURL = uno.systemPathToFileUrl(slide["video"])


def build(job, deadline):
    ctx = connect(job["pipe"], deadline)
    smgr = ctx.ServiceManager
    desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    try:
        doc = load(desktop, job["work"])
        pages = doc.DrawPages
        if job["fromTemplate"]:
            template = doc
            while pages.Count > 1:
                pages.remove(pages.getByIndex(pages.Count - 1))
        else:
            template = load(desktop, job["template"])
        slides = job["slides"]
        # Asked once: each ask is two remote calls, one handing back an object.
        template_slides = template.DrawPages.Count
        for slide in slides:
            number = int(slide.get("templateSlide", 1))
            if number < 1 or number > template_slides:
                raise RuntimeError("the template has no slide %d" % number)
        # The template slide is brought to the end of the document once (in a
        # new file it is there already) and duplicated for every slide; a
        # duplicate lands right after its original, so the slides are made last
        # first. Slides of several template slides would not keep their order.
        numbers = sorted(set(int(s.get("templateSlide", 1)) for s in slides))
        if len(numbers) > 1:
            raise RuntimeError("the slides are made from more than one template slide")
        originals = {}
        roles = {}
        own = {}
        for number in numbers:
            if template is doc:
                originals[number] = pages.getByIndex(number - 1)
                shapes = None
            else:
                originals[number], shapes = copy_template_slide(doc, template, number)
            roles[number], own[number] = prepare(smgr, ctx, originals[number], shapes)
        # An original that goes in the end (the copy brought over, or the
        # template's first slide when it is dropped) is filled in place for
        # each slide and then duplicated: the duplicate needs no calls of its
        # own. Otherwise each duplicate is filled.
        in_place = (template is not doc or job["dropFirst"]) and all(complete(s) for s in slides)
        for slide in reversed(slides):
            number = int(slide.get("templateSlide", 1))
            if in_place:
                fill_in_place(own[number], slide)
                doc.duplicate(originals[number])
            else:
                fill(doc.duplicate(originals[number]), slide, roles[number])
        if template is not doc:
            for original in originals.values():
                pages.remove(original)
        if job["dropFirst"] and pages.Count > 1:
            pages.remove(pages.getByIndex(0))
        # Stored when the call returns. Neither document is closed: the
        # program ends LibreOffice once the script has succeeded, and closing
        # a long presentation takes a tenth of a second of its own.
        doc.storeToURL(uno.systemPathToFileUrl(job["output"]), (prop("FilterName", job["filter"]),))
    except BaseException:
        # After a failure LibreOffice ends by itself, taking its pipes with
        # it; after a success the program ends it at once.
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge went with LibreOffice
        raise


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: qvslides.py JOB.json\n")
        return 2
    with open(sys.argv[1], "rb") as f:
        job = json.loads(f.read().decode("utf-8", "surrogateescape"))
    try:
        build(job, time.monotonic() + float(job.get("connectSeconds", 60)))
    except Exception as e:
        sys.stderr.write("%s: %s\n" % (type(e).__name__, e))
        return 1
    if not os.path.isfile(job["output"]) or os.path.getsize(job["output"]) == 0:
        sys.stderr.write("LibreOffice wrote nothing\n")
        return 1
    return 0


if __name__ == "__main__":
    status = main()
    sys.stderr.flush()
    # The UNO bridge may crash the interpreter's own ending once LibreOffice
    # goes; nothing is left to tidy.
    os._exit(status)
