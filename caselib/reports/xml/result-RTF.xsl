<?xml version="1.0" encoding="UTF-8"?>
<!-- The rich-text form of a report: the header (case name, report title,
     date), then each result item as a bold title line, its labelled fields
     in a fixed order and its text in a fixed-pitch font. Written in the
     Windows-1252 code page the document declares; "\", "{" and "}" of the
     case's texts are escaped.

     Parameters used: g_szProjectName, g_czClientMatter, g_szReportTitle,
     g_szReportType, g_szCreationDate, g_szUser, g_bCoverPage (a cover page
     and a page break), g_nItemsPerPage (a page break after that many
     items), g_bShowPageLine, g_bPageLineRange, g_bShowIssues,
     g_bShowIssueNumbering, g_bShowUser, g_bShowComment, g_bShowAttachment,
     g_bShowText, g_bShowKFDescription, g_bShowKFUndisputed,
     g_bShowKFSources, g_bShowKFCharacters and the g_bShowCharacter...
     switches (a character's fields, in a case report's character items
     and under the character heading of a characters report). A document,
     pleading or research item shows its type, author, date, category,
     comments and citation status with its date, and whether a
     citation-status update changed it.
     Not used, and why: the pictures and their parameters (g_bExhibitImage,
     g_nZoomPercent, g_bExhibitHighlightOutlines, g_szSearchColor): rich
     text holds no slices here, an image item shows "[Image]"; the
     delimiters and g_bCharacterCSV: delimited text only; g_bExcludeAppLinks:
     no links are written; the finer display switches of the HTML form:
     this form keeps one layout for every report kind. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="windows-1252"/>

  <xsl:param name="g_szProjectName" select="''"/>
  <xsl:param name="g_czClientMatter" select="''"/>
  <xsl:param name="g_szReportTitle" select="''"/>
  <xsl:param name="g_szReportType" select="''"/>
  <xsl:param name="g_szCreationDate" select="''"/>
  <xsl:param name="g_szUser" select="''"/>
  <xsl:param name="g_bCoverPage" select="'0'"/>
  <xsl:param name="g_nItemsPerPage" select="'0'"/>
  <xsl:param name="g_bShowPageLine" select="'1'"/>
  <xsl:param name="g_bPageLineRange" select="'1'"/>
  <xsl:param name="g_bShowIssues" select="'1'"/>
  <xsl:param name="g_bShowIssueNumbering" select="'0'"/>
  <xsl:param name="g_bShowUser" select="'1'"/>
  <xsl:param name="g_bShowComment" select="'1'"/>
  <xsl:param name="g_bShowAttachment" select="'1'"/>
  <xsl:param name="g_bShowText" select="'1'"/>
  <xsl:param name="g_bShowKFDescription" select="'1'"/>
  <xsl:param name="g_bShowKFSources" select="'1'"/>
  <xsl:param name="g_bShowKFUndisputed" select="'1'"/>
  <xsl:param name="g_bShowKFCharacters" select="'1'"/>
  <xsl:param name="g_bShowCharacterRole" select="'1'"/>
  <xsl:param name="g_bShowCharacterOrganization" select="'1'"/>
  <xsl:param name="g_bShowCharacterAddress" select="'1'"/>
  <xsl:param name="g_bShowCharacterPhone" select="'1'"/>
  <xsl:param name="g_bShowCharacterCell" select="'1'"/>
  <xsl:param name="g_bShowCharacterEmail" select="'1'"/>
  <xsl:param name="g_bShowCharacterComment" select="'1'"/>

  <xsl:key name="span" match="Span" use="@ID"/>

  <xsl:template name="replace">
    <xsl:param name="text"/>
    <xsl:param name="what"/>
    <xsl:param name="with"/>
    <xsl:choose>
      <xsl:when test="contains($text, $what)">
        <xsl:value-of select="substring-before($text, $what)"/><xsl:value-of select="$with"/>
        <xsl:call-template name="replace">
          <xsl:with-param name="text" select="substring-after($text, $what)"/>
          <xsl:with-param name="what" select="$what"/>
          <xsl:with-param name="with" select="$with"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A text on one line with the rich-text specials escaped. -->
  <xsl:template name="t">
    <xsl:param name="v"/>
    <xsl:variable name="backslash">
      <xsl:call-template name="replace">
        <xsl:with-param name="text" select="normalize-space(translate($v, '&#160;', ' '))"/>
        <xsl:with-param name="what" select="'\'"/>
        <xsl:with-param name="with" select="'\\'"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:variable name="open">
      <xsl:call-template name="replace">
        <xsl:with-param name="text" select="$backslash"/>
        <xsl:with-param name="what" select="'{'"/>
        <xsl:with-param name="with" select="'\{'"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:call-template name="replace">
      <xsl:with-param name="text" select="$open"/>
      <xsl:with-param name="what" select="'}'"/>
      <xsl:with-param name="with" select="'\}'"/>
    </xsl:call-template>
  </xsl:template>

  <!-- A labelled paragraph; nothing when the value is empty. -->
  <xsl:template name="field">
    <xsl:param name="label"/>
    <xsl:param name="v"/>
    <xsl:if test="normalize-space($v) != ''">
      <xsl:text>{\pard\li360 {\b </xsl:text><xsl:value-of select="$label"/><xsl:text>: }</xsl:text>
      <xsl:call-template name="t"><xsl:with-param name="v" select="$v"/></xsl:call-template>
      <xsl:text>\par}&#10;</xsl:text>
    </xsl:if>
  </xsl:template>

  <xsl:template match="/">
    <xsl:text>{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Liberation Sans;}{\f1\fmodern Liberation Mono;}}&#10;</xsl:text>
    <xsl:text>\fs20&#10;</xsl:text>
    <xsl:if test="$g_bCoverPage = '1'">
      <xsl:text>{\pard\qc\sb2400\fs36\b </xsl:text><xsl:call-template name="t"><xsl:with-param name="v" select="$g_szReportTitle"/></xsl:call-template><xsl:text>\par}&#10;</xsl:text>
      <xsl:text>{\pard\qc\fs24 </xsl:text><xsl:call-template name="t"><xsl:with-param name="v" select="$g_szProjectName"/></xsl:call-template><xsl:text>\par}&#10;</xsl:text>
      <xsl:text>{\pard\qc\fs24 </xsl:text><xsl:call-template name="t"><xsl:with-param name="v" select="$g_szCreationDate"/></xsl:call-template><xsl:text>\par}&#10;\page&#10;</xsl:text>
    </xsl:if>
    <xsl:text>{\pard\fs28\b </xsl:text><xsl:call-template name="t"><xsl:with-param name="v" select="$g_szProjectName"/></xsl:call-template><xsl:text>\par}&#10;</xsl:text>
    <xsl:if test="$g_czClientMatter != ''">
      <xsl:text>{\pard </xsl:text><xsl:call-template name="t"><xsl:with-param name="v" select="$g_czClientMatter"/></xsl:call-template><xsl:text>\par}&#10;</xsl:text>
    </xsl:if>
    <xsl:text>{\pard\fs24\b </xsl:text><xsl:call-template name="t"><xsl:with-param name="v" select="$g_szReportTitle"/></xsl:call-template>
    <xsl:if test="$g_szReportType != '' and $g_szReportType != $g_szReportTitle">
      <xsl:text> (</xsl:text><xsl:call-template name="t"><xsl:with-param name="v" select="$g_szReportType"/></xsl:call-template><xsl:text>)</xsl:text>
    </xsl:if>
    <xsl:text>\par}&#10;{\pard </xsl:text><xsl:call-template name="t"><xsl:with-param name="v" select="$g_szCreationDate"/></xsl:call-template>
    <xsl:if test="$g_szUser != ''"><xsl:text>, </xsl:text><xsl:call-template name="t"><xsl:with-param name="v" select="$g_szUser"/></xsl:call-template></xsl:if>
    <xsl:text>\par}&#10;</xsl:text>
    <xsl:for-each select="/ReportResult/ResultSet/ResultItem | /ReportResult/ResultSet/TxSumResultItem | /ReportResult/ResultSet/GroupData[Character/Name]">
      <xsl:if test="number($g_nItemsPerPage) &gt; 0 and position() &gt; 1 and (position() - 1) mod number($g_nItemsPerPage) = 0">
        <xsl:text>\page&#10;</xsl:text>
      </xsl:if>
      <xsl:apply-templates select="."/>
    </xsl:for-each>
    <xsl:text>}&#10;</xsl:text>
  </xsl:template>

  <!-- A character's own fields. -->
  <xsl:template name="character">
    <xsl:param name="c"/>
    <xsl:if test="$g_bShowCharacterRole = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Role'"/><xsl:with-param name="v" select="$c/Role"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowCharacterOrganization = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Organization'"/><xsl:with-param name="v" select="$c/Organization"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowCharacterAddress = '1'">
      <xsl:call-template name="field">
        <xsl:with-param name="label" select="'Address'"/>
        <xsl:with-param name="v">
          <xsl:for-each select="$c/Address/*[normalize-space(.) != '']">
            <xsl:if test="position() &gt; 1">, </xsl:if><xsl:value-of select="."/>
          </xsl:for-each>
        </xsl:with-param>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowCharacterPhone = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Phone'"/><xsl:with-param name="v" select="$c/Phone"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowCharacterCell = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Cell'"/><xsl:with-param name="v" select="$c/Cell"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowCharacterEmail = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Email'"/><xsl:with-param name="v" select="$c/Email"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowCharacterComment = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Comment'"/><xsl:with-param name="v" select="$c/Comment"/></xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- A characters report's group: the character, then its items. -->
  <xsl:template match="GroupData">
    <xsl:text>{\pard\sb300\fs24\b Character: </xsl:text>
    <xsl:call-template name="t"><xsl:with-param name="v" select="Character/Name"/></xsl:call-template>
    <xsl:text>\par}&#10;</xsl:text>
    <xsl:call-template name="character"><xsl:with-param name="c" select="Character"/></xsl:call-template>
  </xsl:template>

  <xsl:template match="ResultItem | TxSumResultItem">
    <xsl:variable name="t" select="Transcript"/>
    <xsl:variable name="d" select="Document"/>
    <xsl:variable name="k" select="KeyFact"/>
    <xsl:variable name="a" select="Annotation | DocumentAnnotation"/>
    <xsl:text>{\pard\sb200\b </xsl:text>
    <xsl:call-template name="t"><xsl:with-param name="v" select="@ContentType"/></xsl:call-template>
    <xsl:text>: </xsl:text>
    <xsl:call-template name="t">
      <xsl:with-param name="v" select="($t/Title | $d/Title | $k/@Title | Character/Name | AnnotationNote/@Title)[1]"/>
    </xsl:call-template>
    <xsl:text>\par}&#10;</xsl:text>
    <xsl:if test="@GroupName">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Group'"/><xsl:with-param name="v" select="@GroupName"/></xsl:call-template>
    </xsl:if>
    <xsl:variable name="lines" select="$t/Layout/Page/Line[@Number]"/>
    <xsl:if test="$g_bShowPageLine = '1' and $lines">
      <xsl:call-template name="field">
        <xsl:with-param name="label" select="'Page:Line'"/>
        <xsl:with-param name="v">
          <xsl:value-of select="$lines[1]/../@Number"/>:<xsl:value-of select="$lines[1]/@Number"/>
          <xsl:if test="$g_bPageLineRange = '1' and count($lines) &gt; 1"> - <xsl:value-of select="$lines[last()]/../@Number"/>:<xsl:value-of select="$lines[last()]/@Number"/></xsl:if>
        </xsl:with-param>
      </xsl:call-template>
    </xsl:if>
    <xsl:call-template name="field"><xsl:with-param name="label" select="'Page'"/><xsl:with-param name="v" select="(.//DocumentLocation/PageNum)[1]"/></xsl:call-template>
    <xsl:if test="$a/DateTime">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Date'"/><xsl:with-param name="v"><xsl:value-of select="$a/DateTime/@Month"/>/<xsl:value-of select="$a/DateTime/@Day"/>/<xsl:value-of select="$a/DateTime/@Year"/></xsl:with-param></xsl:call-template>
    </xsl:if>
    <xsl:call-template name="field"><xsl:with-param name="label" select="'Date'"/><xsl:with-param name="v" select="$k/@Date"/></xsl:call-template>
    <xsl:if test="$g_bShowIssues = '1'">
      <xsl:call-template name="field">
        <xsl:with-param name="label" select="'Issues'"/>
        <xsl:with-param name="v">
          <xsl:for-each select="($a/IssueList | $k/IssueList)/Issue">
            <xsl:if test="position() &gt; 1">; </xsl:if>
            <xsl:if test="$g_bShowIssueNumbering = '1' and @Number != ''"><xsl:value-of select="@Number"/><xsl:text> </xsl:text></xsl:if>
            <xsl:value-of select="."/>
          </xsl:for-each>
        </xsl:with-param>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowUser = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Author'"/><xsl:with-param name="v" select="($a/UserName | $k/@Author)[1]"/></xsl:call-template>
    </xsl:if>
    <xsl:for-each select="$d">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Type'"/><xsl:with-param name="v" select="@Type"/></xsl:call-template>
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Author'"/><xsl:with-param name="v" select="@Author"/></xsl:call-template>
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Date'"/><xsl:with-param name="v" select="@Date"/></xsl:call-template>
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Category'"/><xsl:with-param name="v" select="@Category"/></xsl:call-template>
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Comments'"/><xsl:with-param name="v" select="Comments"/></xsl:call-template>
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Quillmark'"/><xsl:with-param name="v" select="Quillmark/@QMFlagShortText"/></xsl:call-template>
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Quillmark updated'"/><xsl:with-param name="v" select="Quillmark/@QMDate"/></xsl:call-template>
      <xsl:if test="../@Highlight = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Quillmark changed'"/><xsl:with-param name="v" select="'Yes'"/></xsl:call-template>
      </xsl:if>
    </xsl:for-each>
    <xsl:if test="$g_bShowComment = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Note'"/><xsl:with-param name="v" select="($a/Comment | AnnotationNote/Note)[1]"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowAttachment = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Attachment'"/><xsl:with-param name="v" select="$a/Attachment/Locator"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowKFDescription = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Description'"/><xsl:with-param name="v" select="$k/Description"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$k and $g_bShowKFUndisputed = '1'">
      <xsl:call-template name="field">
        <xsl:with-param name="label" select="'Status'"/>
        <xsl:with-param name="v">
          <xsl:choose>
            <xsl:when test="$k/@Undisputed = '1'">Undisputed</xsl:when>
            <xsl:otherwise>Disputed</xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowKFSources = '1'">
      <xsl:for-each select="$k/SourceList/Source">
        <xsl:call-template name="field">
          <xsl:with-param name="label" select="'Source'"/>
          <xsl:with-param name="v">
            <xsl:value-of select="concat(ContentDate, ' ', Title)"/>
            <xsl:if test="normalize-space(DisplayPage) != ''"><xsl:text> at </xsl:text><xsl:value-of select="DisplayPage"/></xsl:if>
            <xsl:value-of select="concat(' ', AnnotationText/Leading, AnnotationText/DisplayText, AnnotationText/Trailing)"/>
          </xsl:with-param>
        </xsl:call-template>
      </xsl:for-each>
    </xsl:if>
    <xsl:if test="$g_bShowKFCharacters = '1'">
      <xsl:call-template name="field">
        <xsl:with-param name="label" select="'Characters'"/>
        <xsl:with-param name="v">
          <xsl:for-each select="$k/CharacterList/Character">
            <xsl:if test="position() &gt; 1">; </xsl:if><xsl:value-of select="."/>
          </xsl:for-each>
        </xsl:with-param>
      </xsl:call-template>
    </xsl:if>
    <xsl:call-template name="field"><xsl:with-param name="label" select="'Deponent'"/><xsl:with-param name="v" select="$t/DeponentName"/></xsl:call-template>
    <xsl:for-each select="TxSummary">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Start'"/><xsl:with-param name="v" select="StartLocation"/></xsl:call-template>
      <xsl:call-template name="field"><xsl:with-param name="label" select="'End'"/><xsl:with-param name="v" select="EndLocation"/></xsl:call-template>
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Subject'"/><xsl:with-param name="v" select="Subject"/></xsl:call-template>
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Summary'"/><xsl:with-param name="v" select="SummaryText"/></xsl:call-template>
    </xsl:for-each>
    <xsl:for-each select="Character[Name]">
      <xsl:call-template name="character"><xsl:with-param name="c" select="."/></xsl:call-template>
    </xsl:for-each>
    <xsl:if test="$g_bShowText = '1'">
      <xsl:for-each select="$t/Layout/Page/Line[SpanRef]">
        <xsl:text>{\pard\li720\f1 </xsl:text>
        <xsl:if test="@Number"><xsl:value-of select="format-number(@Number, '00')"/></xsl:if><xsl:text>\tab </xsl:text>
        <xsl:call-template name="t"><xsl:with-param name="v" select="key('span', SpanRef/@IDREF)"/></xsl:call-template>
        <xsl:text>\par}&#10;</xsl:text>
      </xsl:for-each>
      <xsl:for-each select="$d/VTTextSlice/VTLine">
        <xsl:text>{\pard\li720\f1 </xsl:text>
        <xsl:call-template name="t"><xsl:with-param name="v" select="."/></xsl:call-template>
        <xsl:text>\par}&#10;</xsl:text>
      </xsl:for-each>
      <xsl:if test="$d/ImageSlice"><xsl:text>{\pard\li720 [Image]\par}&#10;</xsl:text></xsl:if>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
