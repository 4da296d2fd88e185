<?xml version="1.0" encoding="UTF-8"?>
<!-- The HTML form of a report: the result XML of result2002_10_23.dtd with
     the engine's parameters into one page, the header first, each result
     item with its fields in a fixed order.

     Pictures are named "./Images/..." and "./TempImages/..." relative to
     the page, in img sources and in "background:url(...);", the forms the
     web archive packer looks for.

     Parameters this form does not use, and why:
       g_szFieldDelimiter, g_szFieldSeparator, g_szEmbeddedDelimiter,
       g_szSubFieldDelimiter, g_szRecordTerminator, g_bCharacterCSV:
         delimited text only.
       g_bExcludeAppLinks: the page holds no links into the program, so
         there is nothing to leave out.
       g_bShowText, g_bShowSearchHit, g_bShowAnnotation, g_bShowTitle and
       g_bShowGroups are honoured although the engine always sets them. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"
              doctype-public="-//W3C//DTD HTML 4.01//EN" doctype-system="http://www.w3.org/TR/html4/strict.dtd"/>

  <xsl:param name="g_bShowGroups" select="'1'"/>
  <xsl:param name="g_bShowIssueNumbering" select="'0'"/>
  <xsl:param name="g_nStartItem" select="'0'"/>
  <xsl:param name="g_nTotalItems" select="'0'"/>
  <xsl:param name="g_nItemsPerPage" select="'0'"/>
  <xsl:param name="g_bShowTitle" select="'1'"/>
  <xsl:param name="g_bShowPageLine" select="'1'"/>
  <xsl:param name="g_bShowText" select="'1'"/>
  <xsl:param name="g_bShowSearchHit" select="'1'"/>
  <xsl:param name="g_bShowAnnotation" select="'1'"/>
  <xsl:param name="g_bCoverPage" select="'0'"/>
  <xsl:param name="g_bDoContentLabel" select="'1'"/>
  <xsl:param name="g_szReportType" select="''"/>
  <xsl:param name="g_szReportTitle" select="''"/>
  <xsl:param name="g_szUser" select="''"/>
  <xsl:param name="g_szSearchColor" select="'#FFFF00'"/>
  <xsl:param name="g_szProjectName" select="''"/>
  <xsl:param name="g_czClientMatter" select="''"/>
  <xsl:param name="g_szCreationDate" select="''"/>
  <xsl:param name="g_bShowAnnotationHighlight" select="'1'"/>
  <xsl:param name="g_bShowIssues" select="'1'"/>
  <xsl:param name="g_bShowUser" select="'1'"/>
  <xsl:param name="g_bShowAttachment" select="'1'"/>
  <xsl:param name="g_bShowComment" select="'1'"/>
  <xsl:param name="g_bPageLineRange" select="'1'"/>
  <xsl:param name="g_bTxShowType" select="'0'"/>
  <xsl:param name="g_bTxShowDraft" select="'0'"/>
  <xsl:param name="g_bTxShowSigned" select="'0'"/>
  <xsl:param name="g_bTxShowAnnotationText" select="'1'"/>
  <xsl:param name="g_bShowVideo" select="'0'"/>
  <xsl:param name="g_bExhibitImage" select="'1'"/>
  <xsl:param name="g_bExhibitTitle" select="'1'"/>
  <xsl:param name="g_bExhibitType" select="'0'"/>
  <xsl:param name="g_bExhibitAuthor" select="'0'"/>
  <xsl:param name="g_bExhibitBates" select="'0'"/>
  <xsl:param name="g_bExhibitPrefix" select="'0'"/>
  <xsl:param name="g_bExhibitNum" select="'0'"/>
  <xsl:param name="g_bExhibitFullTitle" select="'1'"/>
  <xsl:param name="g_bExhibitRecipient" select="'0'"/>
  <xsl:param name="g_bExhibitDate" select="'0'"/>
  <xsl:param name="g_bExhibitPageNum" select="'1'"/>
  <xsl:param name="g_bExhibitHighlightOutlines" select="'0'"/>
  <xsl:param name="g_nZoomPercent" select="'100'"/>
  <xsl:param name="g_bShowResearchCategory" select="'0'"/>
  <xsl:param name="g_bShowResearchComments" select="'0'"/>
  <xsl:param name="g_bShowResearchQMStatus" select="'0'"/>
  <xsl:param name="g_bShowResearchQMDate" select="'0'"/>
  <xsl:param name="g_bShowResearchType" select="'0'"/>
  <xsl:param name="g_bShowResearchAuthor" select="'0'"/>
  <xsl:param name="g_bShowResearchPageNum" select="'1'"/>
  <xsl:param name="g_bShowPleadingType" select="'0'"/>
  <xsl:param name="g_bShowPleadingAuthor" select="'0'"/>
  <xsl:param name="g_bShowPleadingPageNum" select="'1'"/>
  <xsl:param name="g_bShowPleadingRecipient" select="'0'"/>
  <xsl:param name="g_bShowKFCharacters" select="'1'"/>
  <xsl:param name="g_bShowKFIssues" select="'1'"/>
  <xsl:param name="g_bShowKFDescription" select="'1'"/>
  <xsl:param name="g_bShowKFAuthor" select="'0'"/>
  <xsl:param name="g_bShowKFSources" select="'1'"/>
  <xsl:param name="g_bShowKFUndisputed" select="'1'"/>
  <xsl:param name="g_bShowKFDate" select="'1'"/>
  <xsl:param name="g_bShowCharacterRole" select="'1'"/>
  <xsl:param name="g_bShowCharacterOrganization" select="'1'"/>
  <xsl:param name="g_bShowCharacterAddress" select="'1'"/>
  <xsl:param name="g_bShowCharacterPhone" select="'1'"/>
  <xsl:param name="g_bShowCharacterCell" select="'1'"/>
  <xsl:param name="g_bShowCharacterEmail" select="'1'"/>
  <xsl:param name="g_bShowCharacterComment" select="'1'"/>
  <xsl:param name="g_bExcludeAppLinks" select="'0'"/>
  <xsl:param name="g_szFieldDelimiter" select="''"/>
  <xsl:param name="g_szFieldSeparator" select="''"/>
  <xsl:param name="g_szEmbeddedDelimiter" select="''"/>
  <xsl:param name="g_szSubFieldDelimiter" select="''"/>
  <xsl:param name="g_szRecordTerminator" select="''"/>
  <xsl:param name="g_TxSumShowTitle" select="'1'"/>
  <xsl:param name="g_TxSumShowDeponentName" select="'1'"/>
  <xsl:param name="g_TxSumShowDepositionDate" select="'1'"/>
  <xsl:param name="g_TxSumShowCaseName" select="'1'"/>
  <xsl:param name="g_TxSumShowClientMatter" select="'1'"/>
  <xsl:param name="g_TxSumShowExhibits" select="'1'"/>
  <xsl:param name="g_TxSumShowExhibitPageNumbers" select="'1'"/>
  <xsl:param name="g_TxSumShowWhichExhibitPageNumbers" select="'0'"/>
  <xsl:param name="g_TxSumShowBody" select="'1'"/>
  <xsl:param name="g_TxSumShowPageLine" select="'1'"/>
  <xsl:param name="g_TxSumShowSubject" select="'1'"/>
  <xsl:param name="g_TxSumShowSummary" select="'1'"/>
  <xsl:param name="g_TxSumIncludeCoverPage" select="'0'"/>
  <xsl:param name="g_TxSumShowHeader" select="'0'"/>
  <xsl:param name="g_TxSumHeader" select="''"/>
  <xsl:param name="g_bTxSumCoverPage" select="'0'"/>
  <xsl:param name="g_ShowReportBrokenIntoSections" select="'1'"/>

  <xsl:key name="span" match="Span" use="@ID"/>

  <xsl:variable name="zoom">
    <xsl:choose>
      <xsl:when test="number($g_nZoomPercent) &gt; 0"><xsl:value-of select="number($g_nZoomPercent)"/></xsl:when>
      <xsl:otherwise>100</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="items" select="/ReportResult/ResultSet/ResultItem | /ReportResult/ResultSet/TxSumResultItem"/>

  <!-- ========================================================= page -->
  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title><xsl:value-of select="$g_szReportTitle"/></title>
        <style type="text/css">
body { font-family: "Liberation Sans", Arial, sans-serif; font-size: 10pt; }
.header { padding-left: 40px; min-height: 32px; background-repeat: no-repeat; }
.header h1 { font-size: 14pt; margin: 0; }
.cover { page-break-after: always; text-align: center; padding-top: 20%; }
.section { font-size: 12pt; border-bottom: 1px solid #808080; margin-top: 1.5em; }
.group { font-size: 11pt; font-weight: bold; margin-top: 1em; }
.item { margin: 0.8em 0; padding-left: 6px; border-left: 4px solid transparent; }
.pagebreak { page-break-before: always; }
.field { margin: 0.1em 0; }
.label { font-weight: bold; }
.text { font-family: "Liberation Mono", "Courier New", monospace; white-space: pre-wrap; margin: 0.3em 0 0.3em 1em; }
.ln { color: #808080; }
.slice { position: relative; display: inline-block; }
.mark { position: absolute; }
        </style>
      </head>
      <body>
        <xsl:if test="$g_bCoverPage = '1' or $g_bTxSumCoverPage = '1'">
          <xsl:call-template name="cover"/>
        </xsl:if>
        <xsl:call-template name="header"/>
        <xsl:for-each select="/ReportResult/ResultSet/*">
          <xsl:apply-templates select="." mode="row"/>
        </xsl:for-each>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="cover">
    <div class="cover" id="cover">
      <h1><xsl:value-of select="$g_szReportTitle"/></h1>
      <p><xsl:value-of select="$g_szReportType"/></p>
      <p><xsl:value-of select="$g_szProjectName"/></p>
      <xsl:if test="$g_czClientMatter != ''"><p><xsl:value-of select="$g_czClientMatter"/></p></xsl:if>
      <xsl:if test="$g_szUser != ''"><p><xsl:value-of select="$g_szUser"/></p></xsl:if>
      <p><xsl:value-of select="$g_szCreationDate"/></p>
    </div>
  </xsl:template>

  <xsl:template name="header">
    <div class="header" id="header" style="background:url(./Images/RptTranscript.bmp);">
      <xsl:if test="$g_TxSumShowHeader = '1' and $g_TxSumHeader != ''">
        <p class="field" id="summaryheader"><xsl:value-of select="$g_TxSumHeader"/></p>
      </xsl:if>
      <h1 id="casename"><xsl:value-of select="$g_szProjectName"/></h1>
      <xsl:if test="$g_czClientMatter != ''">
        <p class="field" id="clientmatter"><xsl:value-of select="$g_czClientMatter"/></p>
      </xsl:if>
      <p class="field" id="reporttitle"><b><xsl:value-of select="$g_szReportTitle"/></b>
        <xsl:if test="$g_szReportType != '' and $g_szReportType != $g_szReportTitle">
          <xsl:text> (</xsl:text><xsl:value-of select="$g_szReportType"/><xsl:text>)</xsl:text>
        </xsl:if>
      </p>
      <p class="field" id="creationdate"><xsl:value-of select="$g_szCreationDate"/>
        <xsl:if test="$g_szUser != ''"><xsl:text>, </xsl:text><xsl:value-of select="$g_szUser"/></xsl:if>
      </p>
      <xsl:if test="number($g_nTotalItems) &gt; 0">
        <p class="field" id="itemrange">
          <xsl:text>Items </xsl:text><xsl:value-of select="number($g_nStartItem) + 1"/>
          <xsl:text> to </xsl:text><xsl:value-of select="number($g_nStartItem) + count($items)"/>
          <xsl:text> of </xsl:text><xsl:value-of select="$g_nTotalItems"/>
        </p>
      </xsl:if>
    </div>
  </xsl:template>

  <!-- ========================================================= rows -->
  <xsl:template match="GroupData" mode="row">
    <xsl:if test="$g_bShowGroups = '1'">
      <div class="group">
        <xsl:value-of select="@Name"/>
        <xsl:if test="not(@Name) or @Name = ''"><xsl:value-of select="Character/Name"/></xsl:if>
      </div>
      <xsl:apply-templates select="Character" mode="full"/>
    </xsl:if>
  </xsl:template>

  <xsl:template match="ResultItem | TxSumResultItem" mode="row">
    <xsl:variable name="index" select="count(preceding-sibling::ResultItem | preceding-sibling::TxSumResultItem)"/>
    <xsl:variable name="previous" select="(preceding-sibling::ResultItem | preceding-sibling::TxSumResultItem)[last()]"/>
    <xsl:if test="$g_ShowReportBrokenIntoSections = '1' and (not($previous) or $previous/@ContentType != @ContentType)">
      <h2 class="section"><xsl:value-of select="@ContentType"/></h2>
    </xsl:if>
    <xsl:if test="$g_bShowGroups = '1' and @GroupName and (not($previous) or $previous/@GroupName != @GroupName)">
      <div class="group">
        <xsl:value-of select="@GroupName"/>
        <xsl:if test="@TotalHits"><xsl:text> (</xsl:text><xsl:value-of select="@TotalHits"/><xsl:text> hits)</xsl:text></xsl:if>
      </div>
    </xsl:if>
    <xsl:variable name="breaks" select="number($g_nItemsPerPage) &gt; 0 and $index &gt; 0 and $index mod number($g_nItemsPerPage) = 0"/>
    <xsl:variable name="colour">
      <xsl:choose>
        <xsl:when test="$g_bShowAnnotationHighlight != '1'"/>
        <xsl:when test="*/PrimaryIssue/@Color"><xsl:value-of select="*/PrimaryIssue/@Color"/></xsl:when>
        <xsl:when test="@Type = 'Search' or @Type = 'DocumentSearchHit' or @Type = 'KeyFactSearchHit'"><xsl:value-of select="$g_szSearchColor"/></xsl:when>
      </xsl:choose>
    </xsl:variable>
    <div>
      <xsl:attribute name="class">item<xsl:if test="$breaks"> pagebreak</xsl:if></xsl:attribute>
      <xsl:if test="@ID"><xsl:attribute name="id"><xsl:value-of select="@ID"/></xsl:attribute></xsl:if>
      <xsl:if test="$colour != ''"><xsl:attribute name="style">border-left-color:<xsl:value-of select="$colour"/></xsl:attribute></xsl:if>
      <xsl:apply-templates select="." mode="item"/>
    </div>
  </xsl:template>

  <!-- One labelled field: nothing when its value is empty. -->
  <xsl:template name="field">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <xsl:param name="class" select="''"/>
    <xsl:if test="normalize-space($value) != ''">
      <p>
        <xsl:attribute name="class">field<xsl:if test="$class != ''"><xsl:text> </xsl:text><xsl:value-of select="$class"/></xsl:if></xsl:attribute>
        <xsl:if test="$label != ''"><span class="label"><xsl:value-of select="$label"/>: </span></xsl:if>
        <xsl:value-of select="$value"/>
      </p>
    </xsl:if>
  </xsl:template>

  <xsl:template name="content-label">
    <xsl:param name="text"/>
    <xsl:if test="$g_bDoContentLabel != '0'"><span class="label"><xsl:value-of select="$text"/>: </span></xsl:if>
  </xsl:template>

  <!-- ========================================================= transcripts -->
  <!-- "page:line" of a layout line. -->
  <xsl:template name="page-line">
    <xsl:param name="line"/>
    <xsl:value-of select="$line/../@Number"/><xsl:text>:</xsl:text><xsl:value-of select="$line/@Number"/>
  </xsl:template>

  <xsl:template name="transcript-place">
    <xsl:param name="transcript"/>
    <xsl:variable name="numbered" select="$transcript/Layout/Page/Line[@Number]"/>
    <xsl:if test="$g_bShowPageLine = '1' and $numbered">
      <xsl:variable name="first"><xsl:call-template name="page-line"><xsl:with-param name="line" select="$numbered[1]"/></xsl:call-template></xsl:variable>
      <xsl:variable name="last"><xsl:call-template name="page-line"><xsl:with-param name="line" select="$numbered[last()]"/></xsl:call-template></xsl:variable>
      <p class="field pageline">
        <span class="label">Page:Line: </span>
        <xsl:value-of select="$first"/>
        <xsl:if test="$g_bPageLineRange = '1' and $last != $first"><xsl:text> - </xsl:text><xsl:value-of select="$last"/></xsl:if>
      </p>
    </xsl:if>
  </xsl:template>

  <xsl:template match="Transcript" mode="head">
    <xsl:if test="$g_bShowTitle = '1'">
      <p class="field title">
        <xsl:call-template name="content-label"><xsl:with-param name="text" select="'Transcript'"/></xsl:call-template>
        <xsl:value-of select="Title"/>
        <xsl:if test="DateTime/@Year &gt; 0">
          <xsl:text> (</xsl:text><xsl:value-of select="DateTime/@Month"/>/<xsl:value-of select="DateTime/@Day"/>/<xsl:value-of select="DateTime/@Year"/><xsl:text>)</xsl:text>
        </xsl:if>
      </p>
    </xsl:if>
    <xsl:if test="$g_bTxShowType = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Type'"/><xsl:with-param name="value" select="@Type"/><xsl:with-param name="class" select="'type'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bTxShowDraft = '1'">
      <p class="field draft"><span class="label">Status: </span><xsl:choose><xsl:when test="@Draft = '1'">Draft</xsl:when><xsl:otherwise>Final</xsl:otherwise></xsl:choose></p>
    </xsl:if>
    <xsl:if test="$g_bTxShowSigned = '1'">
      <p class="field signed"><span class="label">Signed: </span><xsl:choose><xsl:when test="@Signed = '1'">Yes</xsl:when><xsl:otherwise>No</xsl:otherwise></xsl:choose></p>
    </xsl:if>
    <xsl:if test="$g_bShowVideo = '1' and Video">
      <p class="field video"><span class="label">Video: </span><xsl:value-of select="Video"/>
        <xsl:text> (</xsl:text><xsl:value-of select="Video/@FileName"/><xsl:text>)</xsl:text></p>
    </xsl:if>
  </xsl:template>

  <!-- The transcript's lines, the marked ones (from the first to the last
       line of the item's hits or annotation) shown in the hit colour. -->
  <xsl:template match="Transcript" mode="text">
    <xsl:param name="marks"/>
    <xsl:if test="$g_bShowText = '1' and Layout/Page/Line">
      <div class="text">
        <xsl:for-each select="Layout/Page/Line">
          <xsl:variable name="id" select="@ID"/>
          <div>
            <xsl:if test="$marks[@LineID = $id]">
              <xsl:attribute name="class">marked</xsl:attribute>
              <xsl:attribute name="style">background-color:<xsl:value-of select="$g_szSearchColor"/></xsl:attribute>
            </xsl:if>
            <span class="ln">
              <xsl:choose>
                <xsl:when test="@Number"><xsl:value-of select="format-number(@Number, '00')"/></xsl:when>
                <xsl:otherwise><xsl:text>  </xsl:text></xsl:otherwise>
              </xsl:choose>
            </span>
            <xsl:text>  </xsl:text>
            <xsl:value-of select="normalize-space(key('span', SpanRef/@IDREF))"/>
          </div>
        </xsl:for-each>
      </div>
    </xsl:if>
  </xsl:template>

  <xsl:template match="ResultItem[@Type = 'Search']" mode="item">
    <xsl:apply-templates select="Transcript" mode="head"/>
    <xsl:call-template name="transcript-place"><xsl:with-param name="transcript" select="Transcript"/></xsl:call-template>
    <xsl:if test="$g_bShowSearchHit = '1'">
      <xsl:call-template name="field">
        <xsl:with-param name="label" select="'Hits'"/>
        <xsl:with-param name="value"><xsl:for-each select="SearchHit[@Term != '']"><xsl:if test="position() &gt; 1">, </xsl:if><xsl:value-of select="@Term"/></xsl:for-each></xsl:with-param>
        <xsl:with-param name="class" select="'hits'"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:apply-templates select="Transcript" mode="text">
      <xsl:with-param name="marks" select="SearchHit/TranscriptRange/StartPoint"/>
    </xsl:apply-templates>
  </xsl:template>

  <xsl:template name="issues">
    <xsl:param name="list"/>
    <xsl:if test="$g_bShowIssues = '1' and $list/Issue">
      <p class="field issues"><span class="label">Issues: </span>
        <xsl:for-each select="$list/Issue">
          <xsl:if test="position() &gt; 1">; </xsl:if>
          <span style="color:{@Color}">
            <xsl:if test="$g_bShowIssueNumbering = '1' and @Number != ''"><xsl:value-of select="@Number"/><xsl:text> </xsl:text></xsl:if>
            <xsl:value-of select="."/>
          </span>
        </xsl:for-each>
      </p>
    </xsl:if>
  </xsl:template>

  <!-- What an annotation says of itself: date, issues, author, note, attachment. -->
  <xsl:template name="annotation-fields">
    <xsl:param name="a"/>
    <xsl:if test="$g_bShowAnnotation = '1'">
      <xsl:if test="$a/DateTime">
        <p class="field date"><span class="label">Date: </span><xsl:value-of select="$a/DateTime/@Month"/>/<xsl:value-of select="$a/DateTime/@Day"/>/<xsl:value-of select="$a/DateTime/@Year"/></p>
      </xsl:if>
      <xsl:if test="$a/@QuickMark = '1'"><p class="field quickmark">Quick Mark</p></xsl:if>
      <xsl:call-template name="issues"><xsl:with-param name="list" select="$a/IssueList"/></xsl:call-template>
      <xsl:if test="$g_bShowUser = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Author'"/><xsl:with-param name="value" select="$a/UserName"/><xsl:with-param name="class" select="'user'"/></xsl:call-template>
      </xsl:if>
      <xsl:if test="$g_bShowComment = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Note'"/><xsl:with-param name="value" select="$a/Comment"/><xsl:with-param name="class" select="'comment'"/></xsl:call-template>
      </xsl:if>
      <xsl:if test="$g_bShowAttachment = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Attachment'"/><xsl:with-param name="value" select="$a/Attachment/Locator"/><xsl:with-param name="class" select="'attachment'"/></xsl:call-template>
      </xsl:if>
    </xsl:if>
  </xsl:template>

  <xsl:template match="ResultItem[@Type = 'Annotation']" mode="item">
    <xsl:apply-templates select="Transcript" mode="head"/>
    <xsl:call-template name="transcript-place"><xsl:with-param name="transcript" select="Transcript"/></xsl:call-template>
    <xsl:call-template name="annotation-fields"><xsl:with-param name="a" select="Annotation"/></xsl:call-template>
    <xsl:if test="$g_bTxShowAnnotationText = '1'">
      <xsl:apply-templates select="Transcript" mode="text">
        <xsl:with-param name="marks" select="Annotation/TranscriptRange/*"/>
      </xsl:apply-templates>
    </xsl:if>
  </xsl:template>

  <!-- ========================================================= documents -->
  <xsl:template match="Document" mode="head">
    <xsl:param name="page" select="''"/>
    <xsl:variable name="kind" select="@ContentType"/>
    <xsl:if test="$g_bShowTitle = '1' and $g_bExhibitTitle = '1'">
      <p class="field title">
        <xsl:call-template name="content-label"><xsl:with-param name="text" select="$kind"/></xsl:call-template>
        <xsl:choose>
          <xsl:when test="$g_bExhibitFullTitle = '1' and @FullTitle != ''"><xsl:value-of select="@FullTitle"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="Title"/></xsl:otherwise>
        </xsl:choose>
      </p>
    </xsl:if>
    <xsl:if test="($kind = 'Document' and $g_bExhibitType = '1') or ($kind = 'Pleading' and $g_bShowPleadingType = '1') or ($kind = 'Research' and $g_bShowResearchType = '1')">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Type'"/><xsl:with-param name="value" select="@Type"/><xsl:with-param name="class" select="'type'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="($kind = 'Document' and $g_bExhibitAuthor = '1') or ($kind = 'Pleading' and $g_bShowPleadingAuthor = '1') or ($kind = 'Research' and $g_bShowResearchAuthor = '1')">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Author'"/><xsl:with-param name="value" select="@Author"/><xsl:with-param name="class" select="'author'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="($kind = 'Document' and $g_bExhibitRecipient = '1') or ($kind = 'Pleading' and $g_bShowPleadingRecipient = '1')">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Recipient'"/><xsl:with-param name="value" select="@Recipient"/><xsl:with-param name="class" select="'recipient'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$kind = 'Document' and $g_bExhibitBates = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Bates'"/><xsl:with-param name="value" select="@BatesRange"/><xsl:with-param name="class" select="'bates'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bExhibitDate = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Date'"/><xsl:with-param name="value" select="@Date"/><xsl:with-param name="class" select="'date'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$kind = 'Research'">
      <xsl:if test="$g_bShowResearchCategory = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Category'"/><xsl:with-param name="value" select="@Category"/><xsl:with-param name="class" select="'category'"/></xsl:call-template>
      </xsl:if>
      <xsl:if test="$g_bShowResearchComments = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Comments'"/><xsl:with-param name="value" select="Comments"/><xsl:with-param name="class" select="'comments'"/></xsl:call-template>
      </xsl:if>
      <xsl:if test="$g_bShowResearchQMStatus = '1' and Quillmark">
        <p class="field qmstatus"><span class="label">Quillmark: </span><xsl:value-of select="Quillmark/@QMFlagShortText"/>
          <xsl:if test="normalize-space(Quillmark/Text) != ''"><xsl:text> - </xsl:text><xsl:value-of select="Quillmark/Text"/></xsl:if></p>
      </xsl:if>
      <xsl:if test="$g_bShowResearchQMDate = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Quillmark updated'"/><xsl:with-param name="value" select="Quillmark/@QMDate"/><xsl:with-param name="class" select="'qmdate'"/></xsl:call-template>
      </xsl:if>
      <!-- A citation-status update marks the items whose status changed. -->
      <xsl:if test="../@Highlight = '1'">
        <p class="field qmchanged"><span class="label">Quillmark changed: </span>Yes</p>
      </xsl:if>
    </xsl:if>
    <xsl:if test="($kind = 'Document' and $g_bExhibitPageNum = '1') or ($kind = 'Pleading' and $g_bShowPleadingPageNum = '1') or ($kind = 'Research' and $g_bShowResearchPageNum = '1')">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Page'"/><xsl:with-param name="value" select="$page"/><xsl:with-param name="class" select="'page'"/></xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- A native document's text around the item. -->
  <xsl:template match="VTTextSlice">
    <xsl:if test="$g_bShowText = '1' and VTLine">
      <div class="text">
        <xsl:for-each select="VTLine">
          <div><span class="ln"><xsl:value-of select="@PageNum"/></span><xsl:text>  </xsl:text>
            <xsl:for-each select="VTText">
              <xsl:variable name="from" select="number(@StartOffset)"/>
              <xsl:variable name="to" select="number(@EndOffset)"/>
              <xsl:variable name="hit" select="(../../VTSearchHit[number(StartPoint/@Pos) &gt;= $from and number(StartPoint/@Pos) &lt;= $to])[1]"/>
              <xsl:choose>
                <xsl:when test="$hit and $g_bShowSearchHit = '1'">
                  <xsl:variable name="at" select="number($hit/StartPoint/@Pos) - $from + 1"/>
                  <xsl:variable name="length" select="number($hit/EndPoint/@Pos) - number($hit/StartPoint/@Pos)"/>
                  <xsl:value-of select="substring(., 1, $at - 1)"/>
                  <span class="hit" style="background-color:{$g_szSearchColor}"><xsl:value-of select="substring(., $at, $length)"/></span>
                  <xsl:value-of select="substring(., $at + $length)"/>
                </xsl:when>
                <xsl:otherwise><xsl:value-of select="."/></xsl:otherwise>
              </xsl:choose>
            </xsl:for-each>
          </div>
        </xsl:for-each>
      </div>
    </xsl:if>
  </xsl:template>

  <!-- A page slice with its marks, scaled by the zoom. -->
  <xsl:template match="ImageSlice">
    <xsl:if test="$g_bExhibitImage = '1' and @FileName != ''">
      <div class="slice">
        <img src="{@FileName}" alt="[Image]" width="{round(@Width * $zoom div 100)}" height="{round(@Height * $zoom div 100)}"/>
        <xsl:for-each select="ImageAnnotation">
          <div class="mark">
            <xsl:attribute name="style">
              <xsl:text>left:</xsl:text><xsl:value-of select="round(@X * $zoom div 100)"/>
              <xsl:text>px;top:</xsl:text><xsl:value-of select="round(@Y * $zoom div 100)"/>
              <xsl:text>px;width:</xsl:text><xsl:value-of select="round(@Width * $zoom div 100)"/>
              <xsl:text>px;height:</xsl:text><xsl:value-of select="round(@Height * $zoom div 100)"/>
              <xsl:text>px;</xsl:text>
              <xsl:choose>
                <xsl:when test="$g_bExhibitHighlightOutlines = '1'">border:2px solid <xsl:value-of select="@Color"/></xsl:when>
                <xsl:otherwise>background-color:<xsl:value-of select="@Color"/>;opacity:0.4</xsl:otherwise>
              </xsl:choose>
            </xsl:attribute>
          </div>
        </xsl:for-each>
      </div>
    </xsl:if>
  </xsl:template>

  <xsl:template match="ResultItem[@Type = 'DocumentSearchHit']" mode="item">
    <xsl:apply-templates select="Document" mode="head">
      <xsl:with-param name="page" select="(DocumentSearchHit/DocumentLocation/PageNum | Document/ImageSlice/DocumentLocation/PageNum)[1]"/>
    </xsl:apply-templates>
    <xsl:if test="$g_bShowSearchHit = '1'">
      <xsl:call-template name="field">
        <xsl:with-param name="label" select="'Hits'"/>
        <xsl:with-param name="value" select="count(DocumentSearchHit | Document/VTTextSlice/VTSearchHit)"/>
        <xsl:with-param name="class" select="'hits'"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:apply-templates select="Document/VTTextSlice | Document/ImageSlice"/>
  </xsl:template>

  <xsl:template match="ResultItem[@Type = 'DocumentAnnotation' or @Type = 'PleadingAnnotation' or @Type = 'ResearchAnnotation']" mode="item">
    <xsl:apply-templates select="Document" mode="head">
      <xsl:with-param name="page" select="DocumentAnnotation/DocumentLocation/PageNum"/>
    </xsl:apply-templates>
    <xsl:call-template name="annotation-fields"><xsl:with-param name="a" select="DocumentAnnotation"/></xsl:call-template>
    <xsl:apply-templates select="Document/VTTextSlice | Document/ImageSlice"/>
  </xsl:template>

  <!-- ========================================================= key facts -->
  <xsl:template match="KeyFact">
    <xsl:if test="$g_bShowTitle = '1'">
      <p class="field title">
        <xsl:call-template name="content-label"><xsl:with-param name="text" select="'Key Fact'"/></xsl:call-template>
        <xsl:value-of select="@Title"/>
      </p>
    </xsl:if>
    <xsl:if test="$g_bShowKFDate = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Date'"/><xsl:with-param name="value" select="@Date"/><xsl:with-param name="class" select="'date'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowKFDescription = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Description'"/><xsl:with-param name="value" select="Description"/><xsl:with-param name="class" select="'description'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowKFAuthor = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Author'"/><xsl:with-param name="value" select="@Author"/><xsl:with-param name="class" select="'author'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowKFUndisputed = '1'">
      <p class="field undisputed"><span class="label">Undisputed: </span><xsl:choose><xsl:when test="@Undisputed = '1'">Yes</xsl:when><xsl:otherwise>No</xsl:otherwise></xsl:choose></p>
    </xsl:if>
    <xsl:if test="$g_bShowKFIssues = '1' and IssueList/Issue">
      <p class="field issues"><span class="label">Issues: </span>
        <xsl:for-each select="IssueList/Issue">
          <xsl:if test="position() &gt; 1">; </xsl:if>
          <span style="color:{@Color}">
            <xsl:if test="$g_bShowIssueNumbering = '1' and @Number != ''"><xsl:value-of select="@Number"/><xsl:text> </xsl:text></xsl:if>
            <xsl:value-of select="."/>
          </span>
        </xsl:for-each>
      </p>
    </xsl:if>
    <xsl:if test="$g_bShowKFCharacters = '1'">
      <xsl:call-template name="field">
        <xsl:with-param name="label" select="'Characters'"/>
        <xsl:with-param name="value"><xsl:for-each select="CharacterList/Character"><xsl:if test="position() &gt; 1">; </xsl:if><xsl:value-of select="."/></xsl:for-each></xsl:with-param>
        <xsl:with-param name="class" select="'characters'"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_bShowKFSources = '1' and SourceList/Source">
      <div class="field sources"><span class="label">Sources:</span>
        <xsl:for-each select="SourceList/Source">
          <div class="source">
            <xsl:value-of select="ContentDate"/><xsl:text> </xsl:text><xsl:value-of select="Title"/>
            <xsl:if test="DisplayPage != ''"><xsl:text> at </xsl:text><xsl:value-of select="DisplayPage"/></xsl:if>
            <xsl:if test="AnnotationText">
              <div class="text"><xsl:value-of select="AnnotationText/Leading"/>
                <span style="background-color:{AnnotationText/@Color}"><xsl:value-of select="AnnotationText/DisplayText"/></span>
                <xsl:value-of select="AnnotationText/Trailing"/></div>
            </xsl:if>
          </div>
        </xsl:for-each>
      </div>
    </xsl:if>
  </xsl:template>

  <xsl:template match="ResultItem[@Type = 'KeyFactSearchHit' or @Type = 'KeyFactAnnotation']" mode="item">
    <xsl:if test="$g_bShowSearchHit = '1' and KFSearchHit">
      <xsl:call-template name="field">
        <xsl:with-param name="label" select="'Hits'"/>
        <xsl:with-param name="value"><xsl:for-each select="KFSearchHit"><xsl:if test="position() &gt; 1">, </xsl:if><xsl:value-of select="@Term"/> (<xsl:value-of select="@Type"/>)</xsl:for-each></xsl:with-param>
        <xsl:with-param name="class" select="'hits'"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:apply-templates select="KeyFact"/>
  </xsl:template>

  <!-- ========================================================= characters -->
  <xsl:template match="Address | HomeAddress">
    <xsl:value-of select="StreetAddress"/>
    <xsl:for-each select="City | StateProvince | PostalCode | CountryRegion">
      <xsl:if test="normalize-space(.) != ''"><xsl:text>, </xsl:text><xsl:value-of select="."/></xsl:if>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="Character" mode="full">
    <div class="character">
      <xsl:if test="$g_bShowTitle = '1'">
        <p class="field title">
          <xsl:call-template name="content-label"><xsl:with-param name="text" select="'Character'"/></xsl:call-template>
          <xsl:value-of select="Name"/>
        </p>
      </xsl:if>
      <xsl:if test="$g_bShowCharacterRole = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Role'"/><xsl:with-param name="value" select="Role"/><xsl:with-param name="class" select="'role'"/></xsl:call-template>
      </xsl:if>
      <xsl:if test="$g_bShowCharacterOrganization = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Organization'"/><xsl:with-param name="value" select="Organization"/><xsl:with-param name="class" select="'organization'"/></xsl:call-template>
      </xsl:if>
      <xsl:if test="$g_bShowCharacterAddress = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Address'"/><xsl:with-param name="value"><xsl:apply-templates select="Address"/></xsl:with-param><xsl:with-param name="class" select="'address'"/></xsl:call-template>
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Home address'"/><xsl:with-param name="value"><xsl:apply-templates select="HomeAddress"/></xsl:with-param><xsl:with-param name="class" select="'address'"/></xsl:call-template>
      </xsl:if>
      <xsl:if test="$g_bShowCharacterPhone = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Phone'"/><xsl:with-param name="value" select="Phone"/><xsl:with-param name="class" select="'phone'"/></xsl:call-template>
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Fax'"/><xsl:with-param name="value" select="Fax"/><xsl:with-param name="class" select="'phone'"/></xsl:call-template>
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Home phone'"/><xsl:with-param name="value" select="HomePhone"/><xsl:with-param name="class" select="'phone'"/></xsl:call-template>
      </xsl:if>
      <xsl:if test="$g_bShowCharacterCell = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Cell'"/><xsl:with-param name="value" select="Cell"/><xsl:with-param name="class" select="'cell'"/></xsl:call-template>
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Home cell'"/><xsl:with-param name="value" select="HomeCell"/><xsl:with-param name="class" select="'cell'"/></xsl:call-template>
      </xsl:if>
      <xsl:if test="$g_bShowCharacterEmail = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Email'"/><xsl:with-param name="value" select="Email"/><xsl:with-param name="class" select="'email'"/></xsl:call-template>
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Home email'"/><xsl:with-param name="value" select="HomeEmail"/><xsl:with-param name="class" select="'email'"/></xsl:call-template>
      </xsl:if>
      <xsl:if test="$g_bShowCharacterComment = '1'">
        <xsl:call-template name="field"><xsl:with-param name="label" select="'Comment'"/><xsl:with-param name="value" select="Comment"/><xsl:with-param name="class" select="'comment'"/></xsl:call-template>
      </xsl:if>
    </div>
  </xsl:template>

  <!-- ========================================================= notes, case report -->
  <xsl:template match="ResultItem[@Type = 'AnnotationNoteSearchHit']" mode="item">
    <p class="field title">
      <xsl:call-template name="content-label"><xsl:with-param name="text" select="AnnotationNote/@Type"/></xsl:call-template>
      <xsl:value-of select="AnnotationNote/@Title"/>
    </p>
    <xsl:if test="$g_bShowSearchHit = '1'">
      <xsl:call-template name="field">
        <xsl:with-param name="label" select="'Hits'"/>
        <xsl:with-param name="value"><xsl:for-each select="AnnotSearchHit[@Term != '']"><xsl:if test="position() &gt; 1">, </xsl:if><xsl:value-of select="@Term"/></xsl:for-each></xsl:with-param>
        <xsl:with-param name="class" select="'hits'"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:call-template name="field"><xsl:with-param name="label" select="'Note'"/><xsl:with-param name="value" select="AnnotationNote/Note"/><xsl:with-param name="class" select="'comment'"/></xsl:call-template>
  </xsl:template>

  <xsl:template match="ResultItem[@Type = 'CaseReportItem']" mode="item">
    <xsl:apply-templates select="Transcript" mode="head"/>
    <xsl:apply-templates select="Document" mode="head"/>
    <xsl:apply-templates select="KeyFact"/>
    <xsl:apply-templates select="Character" mode="full"/>
  </xsl:template>

  <!-- An item of a kind this sheet does not know: its content type. -->
  <xsl:template match="ResultItem" mode="item">
    <p class="field"><xsl:value-of select="@ContentType"/></p>
  </xsl:template>

  <!-- ========================================================= transcript summaries -->
  <xsl:template match="TxSumResultItem" mode="item">
    <xsl:variable name="t" select="Transcript"/>
    <xsl:if test="$g_TxSumShowTitle = '1'">
      <p class="field title">
        <xsl:call-template name="content-label"><xsl:with-param name="text" select="'Transcript'"/></xsl:call-template>
        <xsl:value-of select="$t/Title"/>
      </p>
    </xsl:if>
    <xsl:if test="$g_TxSumShowDeponentName = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Deponent'"/><xsl:with-param name="value" select="$t/DeponentName"/><xsl:with-param name="class" select="'deponent'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_TxSumShowDepositionDate = '1' and $t/DepositionDate != '0/0/0'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Date'"/><xsl:with-param name="value" select="$t/DepositionDate"/><xsl:with-param name="class" select="'date'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_TxSumShowCaseName = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Case'"/><xsl:with-param name="value" select="$g_szProjectName"/><xsl:with-param name="class" select="'case'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_TxSumShowClientMatter = '1'">
      <xsl:call-template name="field"><xsl:with-param name="label" select="'Client/Matter'"/><xsl:with-param name="value" select="$g_czClientMatter"/><xsl:with-param name="class" select="'clientmatter'"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="$g_TxSumShowExhibits = '1' and Document">
      <div class="field exhibits"><span class="label">Exhibits:</span>
        <xsl:for-each select="Document">
          <div class="exhibit"><xsl:value-of select="Title"/>
            <xsl:if test="$g_TxSumShowExhibitPageNumbers = '1' and PageNumber"><xsl:text> (page </xsl:text><xsl:value-of select="PageNumber"/><xsl:text>)</xsl:text></xsl:if>
          </div>
        </xsl:for-each>
      </div>
    </xsl:if>
    <xsl:if test="$g_TxSumShowBody = '1' and TxSummary">
      <table class="summaries">
        <xsl:for-each select="TxSummary">
          <tr id="{@ID}">
            <xsl:if test="$g_TxSumShowPageLine = '1'">
              <td class="pageline"><xsl:value-of select="normalize-space(StartLocation)"/>
                <xsl:if test="normalize-space(EndLocation) != normalize-space(StartLocation)"><xsl:text> - </xsl:text><xsl:value-of select="normalize-space(EndLocation)"/></xsl:if></td>
            </xsl:if>
            <xsl:if test="$g_TxSumShowSubject = '1'"><td class="subject"><xsl:value-of select="normalize-space(Subject)"/></td></xsl:if>
            <xsl:if test="$g_TxSumShowSummary = '1'"><td class="summary"><xsl:value-of select="normalize-space(SummaryText)"/></td></xsl:if>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
