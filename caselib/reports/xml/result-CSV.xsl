<?xml version="1.0" encoding="UTF-8"?>
<!-- The delimited-text form of a report: a record of column names, then
     one record per result item (per summary for transcript summaries).
     Key facts fill their own columns (undisputed, sources, characters),
     research items theirs (category, citation status, its date, and
     "(changed)" on the items a citation-status update changed);
     when the engine asks for the characters' columns (g_bCharacterCSV) and
     the report holds characters, every record ends with them: a case
     report's character item fills them itself, an item of a characters
     report from the character it is grouped under, and a character with no
     item of its own gets a record of its own.

     Each field is put between g_szFieldDelimiter, a delimiter inside it
     becomes g_szEmbeddedDelimiter, fields are parted by g_szFieldSeparator,
     the values of a list field by g_szSubFieldDelimiter, and each record
     ends with g_szRecordTerminator. Field texts are put on one line,
     with plain blanks.

     Parameters this form does not use, and why: the display switches of
     the HTML form (g_bShow..., g_bExhibit..., g_bTx..., g_TxSum...) other
     than those named below: every column is always written, so that the
     columns of one kind of report stay the same from run to run; the
     page, zoom, cover-page, outline and link parameters: there is no page. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:param name="g_szFieldDelimiter" select="'&quot;'"/>
  <xsl:param name="g_szFieldSeparator" select="','"/>
  <xsl:param name="g_szEmbeddedDelimiter" select="'&quot;&quot;'"/>
  <xsl:param name="g_szSubFieldDelimiter" select="'; '"/>
  <xsl:param name="g_szRecordTerminator" select="'&#13;&#10;'"/>
  <xsl:param name="g_bCharacterCSV" select="'0'"/>
  <xsl:param name="g_bShowIssueNumbering" select="'0'"/>
  <xsl:param name="g_szReportType" select="''"/>

  <xsl:key name="span" match="Span" use="@ID"/>

  <!-- An empty separator or terminator would run the fields together. -->
  <xsl:variable name="separator">
    <xsl:choose>
      <xsl:when test="$g_szFieldSeparator != ''"><xsl:value-of select="$g_szFieldSeparator"/></xsl:when>
      <xsl:otherwise>,</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="terminator">
    <xsl:choose>
      <xsl:when test="$g_szRecordTerminator != ''"><xsl:value-of select="$g_szRecordTerminator"/></xsl:when>
      <xsl:otherwise><xsl:text>&#13;&#10;</xsl:text></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <!-- Whether the records end with the characters' columns. -->
  <xsl:variable name="withCharacters" select="$g_bCharacterCSV = '1' and boolean(//Character[Name])"/>

  <xsl:template name="replace">
    <xsl:param name="text"/>
    <xsl:param name="what"/>
    <xsl:param name="with"/>
    <xsl:choose>
      <xsl:when test="$what != '' and contains($text, $what)">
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

  <!-- One field; first: no separator before it. -->
  <xsl:template name="f">
    <xsl:param name="v"/>
    <xsl:param name="first" select="false()"/>
    <xsl:if test="not($first)"><xsl:value-of select="$separator"/></xsl:if>
    <xsl:value-of select="$g_szFieldDelimiter"/>
    <xsl:call-template name="replace">
      <xsl:with-param name="text" select="normalize-space(translate($v, '&#160;', ' '))"/>
      <xsl:with-param name="what" select="$g_szFieldDelimiter"/>
      <xsl:with-param name="with" select="$g_szEmbeddedDelimiter"/>
    </xsl:call-template>
    <xsl:value-of select="$g_szFieldDelimiter"/>
  </xsl:template>

  <xsl:template name="issues">
    <xsl:param name="list"/>
    <xsl:for-each select="$list/Issue">
      <xsl:if test="position() &gt; 1"><xsl:value-of select="$g_szSubFieldDelimiter"/></xsl:if>
      <xsl:if test="$g_bShowIssueNumbering = '1' and @Number != ''"><xsl:value-of select="@Number"/><xsl:text> </xsl:text></xsl:if>
      <xsl:value-of select="."/>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="/">
    <xsl:choose>
      <xsl:when test="/ReportResult/ResultSet/TxSumResultItem">
        <xsl:call-template name="summaries"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="items"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ========================================================= items -->
  <xsl:template name="items">
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Item'"/><xsl:with-param name="first" select="true()"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Content Type'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Group'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Title'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Date'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Location'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Issues'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Author'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Note'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Undisputed'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Sources'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Characters'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Category'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Quillmark'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Quillmark Updated'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Hits'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Text'"/></xsl:call-template>
    <xsl:if test="$withCharacters">
      <xsl:call-template name="character-names"/>
    </xsl:if>
    <xsl:value-of select="$terminator"/>
    <xsl:for-each select="/ReportResult/ResultSet/ResultItem | /ReportResult/ResultSet/GroupData[Character/Name][not(following-sibling::*[1][self::ResultItem])]">
      <xsl:variable name="t" select="Transcript"/>
      <xsl:variable name="d" select="Document"/>
      <xsl:variable name="k" select="KeyFact"/>
      <xsl:variable name="a" select="Annotation | DocumentAnnotation"/>
      <xsl:call-template name="f"><xsl:with-param name="v" select="@ID"/><xsl:with-param name="first" select="true()"/></xsl:call-template>
      <xsl:call-template name="f"><xsl:with-param name="v" select="@ContentType"/></xsl:call-template>
      <xsl:call-template name="f"><xsl:with-param name="v" select="@GroupName"/></xsl:call-template>
      <xsl:call-template name="f">
        <xsl:with-param name="v" select="($t/Title | $d/Title | $k/@Title | Character/Name | AnnotationNote/@Title)[1]"/>
      </xsl:call-template>
      <xsl:call-template name="f">
        <xsl:with-param name="v">
          <xsl:choose>
            <xsl:when test="$a/DateTime"><xsl:value-of select="$a/DateTime/@Month"/>/<xsl:value-of select="$a/DateTime/@Day"/>/<xsl:value-of select="$a/DateTime/@Year"/></xsl:when>
            <xsl:when test="$k"><xsl:value-of select="$k/@Date"/></xsl:when>
            <xsl:when test="$t/DateTime/@Year &gt; 0"><xsl:value-of select="$t/DateTime/@Month"/>/<xsl:value-of select="$t/DateTime/@Day"/>/<xsl:value-of select="$t/DateTime/@Year"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$d/@Date"/></xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="f">
        <xsl:with-param name="v">
          <xsl:variable name="lines" select="$t/Layout/Page/Line[@Number]"/>
          <xsl:choose>
            <xsl:when test="$lines">
              <xsl:value-of select="$lines[1]/../@Number"/>:<xsl:value-of select="$lines[1]/@Number"/>
              <xsl:if test="count($lines) &gt; 1"> - <xsl:value-of select="$lines[last()]/../@Number"/>:<xsl:value-of select="$lines[last()]/@Number"/></xsl:if>
            </xsl:when>
            <xsl:when test=".//DocumentLocation/PageNum"><xsl:value-of select="(.//DocumentLocation/PageNum)[1]"/></xsl:when>
          </xsl:choose>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="f">
        <xsl:with-param name="v"><xsl:call-template name="issues"><xsl:with-param name="list" select="($a/IssueList | $k/IssueList)[1]"/></xsl:call-template></xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="f"><xsl:with-param name="v" select="($a/UserName | $k/@Author | $d/@Author)[1]"/></xsl:call-template>
      <xsl:call-template name="f"><xsl:with-param name="v" select="($a/Comment | AnnotationNote/Note | $k/Description | $d/Comments)[1]"/></xsl:call-template>
      <xsl:call-template name="f">
        <xsl:with-param name="v">
          <xsl:choose>
            <xsl:when test="$k/@Undisputed = '1'">Undisputed</xsl:when>
            <xsl:when test="$k">Disputed</xsl:when>
          </xsl:choose>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="f">
        <xsl:with-param name="v">
          <xsl:for-each select="$k/SourceList/Source">
            <xsl:if test="position() &gt; 1"><xsl:value-of select="$g_szSubFieldDelimiter"/></xsl:if>
            <xsl:value-of select="normalize-space(concat(ContentDate, ' ', Title))"/>
            <xsl:if test="normalize-space(DisplayPage) != ''"><xsl:text> at </xsl:text><xsl:value-of select="normalize-space(DisplayPage)"/></xsl:if>
          </xsl:for-each>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="f">
        <xsl:with-param name="v">
          <xsl:for-each select="$k/CharacterList/Character">
            <xsl:if test="position() &gt; 1"><xsl:value-of select="$g_szSubFieldDelimiter"/></xsl:if>
            <xsl:value-of select="."/>
          </xsl:for-each>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="f"><xsl:with-param name="v" select="$d/@Category"/></xsl:call-template>
      <!-- A citation-status update marks the items whose status changed. -->
      <xsl:call-template name="f">
        <xsl:with-param name="v">
          <xsl:value-of select="$d/Quillmark/@QMFlagShortText"/>
          <xsl:if test="$d/Quillmark and @Highlight = '1'"> (changed)</xsl:if>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="f"><xsl:with-param name="v" select="$d/Quillmark/@QMDate"/></xsl:call-template>
      <xsl:call-template name="f">
        <xsl:with-param name="v">
          <xsl:for-each select="(SearchHit | KFSearchHit | AnnotSearchHit | DocumentSearchHit)[@Term != '']">
            <xsl:if test="position() &gt; 1"><xsl:value-of select="$g_szSubFieldDelimiter"/></xsl:if>
            <xsl:value-of select="@Term"/>
          </xsl:for-each>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="f">
        <xsl:with-param name="v">
          <xsl:for-each select="$t/Layout/Page/Line/SpanRef">
            <xsl:text> </xsl:text><xsl:value-of select="key('span', @IDREF)"/>
          </xsl:for-each>
          <xsl:for-each select="$d/VTTextSlice/VTLine/VTText"><xsl:value-of select="."/></xsl:for-each>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:if test="$withCharacters">
        <xsl:call-template name="character-fields">
          <xsl:with-param name="c" select="(self::GroupData/Character | Character[Name] | self::ResultItem/preceding-sibling::GroupData[1][@Name = current()/@GroupName]/Character)[Name][1]"/>
        </xsl:call-template>
      </xsl:if>
      <xsl:value-of select="$terminator"/>
    </xsl:for-each>
  </xsl:template>

  <!-- ========================================================= summaries -->
  <xsl:template name="summaries">
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Transcript'"/><xsl:with-param name="first" select="true()"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Deponent'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Deposition Date'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Start'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'End'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Subject'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Summary'"/></xsl:call-template>
    <xsl:value-of select="$terminator"/>
    <xsl:for-each select="/ReportResult/ResultSet/TxSumResultItem/TxSummary">
      <xsl:variable name="t" select="../Transcript"/>
      <xsl:call-template name="f"><xsl:with-param name="v" select="$t/Title"/><xsl:with-param name="first" select="true()"/></xsl:call-template>
      <xsl:call-template name="f"><xsl:with-param name="v" select="$t/DeponentName"/></xsl:call-template>
      <xsl:call-template name="f"><xsl:with-param name="v" select="$t/DepositionDate"/></xsl:call-template>
      <xsl:call-template name="f"><xsl:with-param name="v" select="StartLocation"/></xsl:call-template>
      <xsl:call-template name="f"><xsl:with-param name="v" select="EndLocation"/></xsl:call-template>
      <xsl:call-template name="f"><xsl:with-param name="v" select="Subject"/></xsl:call-template>
      <xsl:call-template name="f"><xsl:with-param name="v" select="SummaryText"/></xsl:call-template>
      <xsl:value-of select="$terminator"/>
    </xsl:for-each>
  </xsl:template>

  <!-- ========================================================= characters -->
  <xsl:template name="address">
    <xsl:param name="a"/>
    <xsl:for-each select="$a/*[normalize-space(.) != '']">
      <xsl:if test="position() &gt; 1">, </xsl:if><xsl:value-of select="."/>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="character-names">
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Name'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Type'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Role'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Organization'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Address'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Phone'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Cell'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Email'"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="'Comment'"/></xsl:call-template>
  </xsl:template>

  <!-- The character's columns; empty ones when c is none. -->
  <xsl:template name="character-fields">
    <xsl:param name="c"/>
    <xsl:call-template name="f"><xsl:with-param name="v" select="$c/Name"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="$c/@Type"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="$c/Role"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="$c/Organization"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v"><xsl:call-template name="address"><xsl:with-param name="a" select="$c/Address"/></xsl:call-template></xsl:with-param></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="$c/Phone"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="$c/Cell"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="$c/Email"/></xsl:call-template>
    <xsl:call-template name="f"><xsl:with-param name="v" select="$c/Comment"/></xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
